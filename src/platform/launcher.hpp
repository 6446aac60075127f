#pragma once

// Starting a program the way the Windows shell does: the parameter text is one string that the
// started program splits into arguments by the Windows command-line rules. The result keeps the
// Windows shell's contract: a value above 32 means started, 32 or less is an error code.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os_error.hpp"

namespace ventarol::platform {

// The launcher's error codes (the Windows shell's own values).
namespace launch_code {
inline constexpr long out_of_resources = 0;
inline constexpr long file_not_found = 2;
inline constexpr long path_not_found = 3;
inline constexpr long access_denied = 5;
inline constexpr long out_of_memory = 8;
inline constexpr long bad_format = 11;
inline constexpr long sharing_violation = 26;
inline constexpr long association_incomplete = 27;
inline constexpr long dde_timeout = 28;
inline constexpr long dde_failed = 29;
inline constexpr long dde_busy = 30;
inline constexpr long no_association = 31;
inline constexpr long dll_not_found = 32;
// The start could not be confirmed (the POSIX launcher's helper process failed, or its report
// was cut short); the Windows shell never gives this value.
inline constexpr long unconfirmed = 1;
inline constexpr long started = 42;  // any value above 32 means started
}  // namespace launch_code

// Starts `program` with `parameters`, without a working folder, shown, and does not wait for
// it. `verb` must be "open"; others fail with no_association. A program named without a
// folder is searched for in PATH.
long launch(std::string_view verb, const std::filesystem::path& program,
            const std::string& parameters);

// The launcher's code for a failure `error` to start `program` (the table is in launcher.cpp).
long launch_code_for(OsError error, const std::filesystem::path& program);

// The operating system's message for a launcher error code 2, 3, 5, 8 or 11, in the words the
// Windows system uses for that code.
std::string launch_error_message(long code);

}  // namespace ventarol::platform
