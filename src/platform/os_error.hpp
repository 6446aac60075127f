#pragma once

#include <string>

#include "platform/files.hpp"

namespace ventarol::platform {

// The operating system's message for `code` followed by " (os error <code>)",
// e.g. "Permission denied (os error 13)".
std::string os_error_text(OsError code);

}  // namespace ventarol::platform
