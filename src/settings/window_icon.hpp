#pragma once

// The default window icon: the program's icon resource as 32-bit RGBA pixels.

#include <optional>

#include "platform/icon_source.hpp"
#include "settings/context.hpp"

namespace ventarol::settings {

// Loads icon 32512 at the system's standard icon size. Anything that cannot be had (icon,
// bitmap, a full read of the colour bitmap) gives no icon; nothing is reported.
std::optional<WindowIcon> load_default_window_icon(const platform::IconSource& source);

}  // namespace ventarol::settings
