#pragma once

// The installer hand-off: writes a verified update package to a new temporary folder, runs the
// application's before-exit action, starts the installer with the update switches and ends the
// process once the installer has started.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/error.hpp"
#include "update/available_update.hpp"
#include "update/installer_os.hpp"

namespace ventarol::update {

// Hands `package` to the installer through the operating system. On success the process ends
// with exit code 0 and this function does not return; it returns only with the failure's error.
base::Error hand_off(std::span<const std::uint8_t> package, const AvailableUpdate& update);

// The same, through the operating-system operations `os` (the system's own in the overload
// above). Returns only if `os.exit_process` returns or on failure.
base::Error hand_off(std::span<const std::uint8_t> package, const AvailableUpdate& update,
                     InstallerOs& os);

// The hand-off's steps 2 and 3, shared with the other hand-offs: a new folder named `prefix`
// followed by six random characters in the temporary folder, and a new file there holding all
// of `package` (deleted again, with its folder, when it could not be written whole). Errors name
// the path.
base::Result<std::filesystem::path> create_updater_folder(InstallerOs& os,
                                                          const std::string& prefix);
base::Result<void> write_package_file(InstallerOs& os, const std::filesystem::path& file,
                                      std::span<const std::uint8_t> package);

}  // namespace ventarol::update
