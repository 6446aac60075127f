#pragma once

// The operating-system operations of handing a package to the system's package manager: those
// of the installer hand-off, plus sharing the written package with the package manager and
// running a program to its end. SystemPackageManagerOs forwards to the platform's functions.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process_wait.hpp"
#include "update/installer_os.hpp"

namespace ventarol::update {

class PackageManagerOs : public InstallerOs {
  public:
    // Lets other users enter `folder` (not list it) and read `file` in it: the package manager
    // reads packages as an unprivileged user of its own. Nobody else may change either.
    virtual platform::OsResult<void> share_for_reading(const std::filesystem::path& folder,
                                                       const std::filesystem::path& file) = 0;
    virtual platform::OsResult<platform::ProgramEnd> run_and_wait(
        const std::filesystem::path& program, const std::vector<std::string>& arguments) = 0;
};

class SystemPackageManagerOs final : public SystemInstallerOperations<PackageManagerOs> {
  public:
    platform::OsResult<void> share_for_reading(const std::filesystem::path& folder,
                                               const std::filesystem::path& file) override;
    platform::OsResult<platform::ProgramEnd> run_and_wait(
        const std::filesystem::path& program, const std::vector<std::string>& arguments) override;
};

}  // namespace ventarol::update
