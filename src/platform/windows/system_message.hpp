#pragma once

#include <string>

namespace ventarol::platform {

// The system's message for the Win32 error `code` (FormatMessageW, the user's language), without
// the line break the system ends it with.
std::string system_message(unsigned long code);

}  // namespace ventarol::platform
