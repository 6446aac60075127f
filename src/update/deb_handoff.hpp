#pragma once

// The hand-off of a verified Debian package to the system's package manager: the package is
// written to a new folder of the temporary folder, the application's before-exit action runs,
// and the package is installed through the desktop's privilege prompt, waiting for it. A
// successful installation returns, so that the application restarts into the new program.

#include <cstdint>
#include <span>

#include "base/error.hpp"
#include "update/available_update.hpp"
#include "update/package_manager_os.hpp"

namespace ventarol::update {

// The installer kind of a build that is packaged as a Debian package.
inline constexpr const char* kDebInstallerKind = "deb";

// The package starts like a Debian package: the ar archive signature "!<arch>\n" and a first
// member named "debian-binary".
bool is_deb_package(std::span<const std::uint8_t> package);

// Installs `package` (a Debian package, verified) with the package manager, through `os`.
// Returns once the package is installed; the package file and its folder are gone in every case.
base::Result<void> install_deb(std::span<const std::uint8_t> package, const AvailableUpdate& update,
                               PackageManagerOs& os);

// The same with the system's operations.
base::Result<void> install_deb(std::span<const std::uint8_t> package,
                               const AvailableUpdate& update);

}  // namespace ventarol::update
