#pragma once

// Operating-system error codes, results that carry them, and their text.

#include <expected>
#include <string>

namespace ventarol::platform {

// An operating-system error code: errno on POSIX, GetLastError's value on Windows.
using OsError = int;

template <class T>
using OsResult = std::expected<T, OsError>;

// The operating system's message for `code` followed by " (os error <code>)",
// e.g. "Permission denied (os error 13)".
std::string os_error_text(OsError code);

}  // namespace ventarol::platform
