#pragma once

// Sharing a written file with programs that run as other users.

#include <filesystem>

#include "platform/os_error.hpp"

namespace ventarol::platform {

// Lets other users enter `folder` (not list it) and read `file` in it, where the system's package
// manager reads packages as a user of its own; nobody else may change either.
OsResult<void> share_for_reading(const std::filesystem::path& folder,
                                 const std::filesystem::path& file);

}  // namespace ventarol::platform
