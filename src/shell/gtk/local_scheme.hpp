#pragma once

#include <webkit2/webkit2.h>

#include "settings/packaged_content.hpp"

namespace ventarol::shell::gtk {

// Serves `content` under the local-content scheme in `context`, as a secure, CORS-enabled scheme.
// `content` must outlive the context.
void register_local_scheme(WebKitWebContext* context, const settings::PackagedContent& content);

}  // namespace ventarol::shell::gtk
