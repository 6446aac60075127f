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
inline constexpr long kOutOfResources = 0;
inline constexpr long kFileNotFound = 2;
inline constexpr long kPathNotFound = 3;
inline constexpr long kAccessDenied = 5;
inline constexpr long kOutOfMemory = 8;
inline constexpr long kBadFormat = 11;
inline constexpr long kSharingViolation = 26;
inline constexpr long kAssociationIncomplete = 27;
inline constexpr long kDdeTimeout = 28;
inline constexpr long kDdeFailed = 29;
inline constexpr long kDdeBusy = 30;
inline constexpr long kNoAssociation = 31;
inline constexpr long kDllNotFound = 32;
// The start could not be confirmed (the POSIX launcher's helper process failed, or its report
// was cut short); the Windows shell never gives this value.
inline constexpr long kUnconfirmed = 1;
inline constexpr long kStarted = 42;  // any value above 32 means started
}  // namespace launch_code

// Starts `program` with `parameters`, without a working folder, shown, and does not wait for
// it. `verb` must be "open"; others fail with kNoAssociation. A program named without a
// folder is searched for in PATH.
long launch(std::string_view verb, const std::filesystem::path& program,
            const std::string& parameters);

// The launcher's code for a failure `error` to start `program` (the table is in launcher.cpp).
long launch_code_for(OsError error, const std::filesystem::path& program);

// The operating system's message for a launcher error code 2, 3, 5, 8 or 11, in the words the
// Windows system uses for that code.
std::string launch_error_message(long code);

}  // namespace ventarol::platform
