#pragma once

#include <string_view>

namespace ventarol::platform {

// Writes a notice naming the current thread and `text` to standard error, then ends the
// process at once with a non-zero status: no unwinding, no clean-up, no exit handlers.
[[noreturn]] void fatal(std::string_view text);

}  // namespace ventarol::platform
