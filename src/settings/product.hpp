#pragma once

// The product tag that the web view appends to the engine's user agent. Fixed text of this
// release, deliberately not formed from the version setting.

#include <string_view>

namespace ventarol::settings {

inline constexpr std::string_view kProductTag = "VentarolDesktop/1.0.3";

}  // namespace ventarol::settings
