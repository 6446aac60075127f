#pragma once

// The extension's half of printing a PDF (see shell/gtk/pdf_print.hpp): it finds the engine's
// PDF viewer in each page and runs the viewer's print there when the window asks.

#include <webkit2/webkit-web-extension.h>

namespace ventarol::shell::gtk::web_extension {

// Watches the viewer frames of every page of this web process; called once, as it starts.
void watch_pdf_viewers();

// Takes the window's print requests for `page`.
void print_pdf_on_request(WebKitWebPage* page);

}  // namespace ventarol::shell::gtk::web_extension
