#pragma once

// The extension's half of telling whose a data: download is (see shell/gtk/download_report.hpp):
// in every frame it watches for links to data: files with a `download` attribute being activated,
// and reports each to the window before the activation goes on, naming the frame as the engine
// knows it.

#include <webkit2/webkit-web-extension.h>

namespace ventarol::shell::gtk::web_extension {

// Watches the frames of every page of this web process; called once, as it starts. `extension`
// holds what the watch needs for as long as the process lives.
void report_data_links(WebKitWebExtension* extension);

}  // namespace ventarol::shell::gtk::web_extension
