#pragma once

#include <webkit2/webkit2.h>

namespace ventarol::shell::gtk {

// The scheme the web process extension turns a stopped top-frame request into: every load of it
// fails at once in this process, so nothing leaves and the page that was shown stays.
void register_stopped_scheme(WebKitWebContext* context);

}  // namespace ventarol::shell::gtk
