#pragma once

// The extension's half of telling the window who made a request the engine names no frame for
// (see shell/gtk/call_reports.hpp): in every frame's page world, before any script of its
// document, the page calls that can make such a request are wrapped so that each reports its
// beginning and its end, with the calling frame as the extension sees it.

#include <webkit2/webkit-web-extension.h>

namespace ventarol::shell::gtk::web_extension {

// Wraps the calls in every frame of every page of this web process; called once, as it starts.
void report_calls(WebKitWebExtension* extension);

}  // namespace ventarol::shell::gtk::web_extension
