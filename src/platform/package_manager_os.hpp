#pragma once

// The operating-system operations of handing a package to the system's package manager: those
// of the installer hand-off, plus sharing the written package with the package manager and
// running a program to its end. SystemPackageManagerOs forwards to the platform functions.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/installer_os.hpp"
#include "platform/process_wait.hpp"

namespace ventarol::platform {

// Lets other users enter `folder` (not list it) and read `file` in it, where the system's package
// manager reads packages as a user of its own; nobody else may change either.
OsResult<void> share_for_reading(const std::filesystem::path& folder,
                                 const std::filesystem::path& file);

class PackageManagerOs : public InstallerOs {
  public:
    // Lets other users enter `folder` (not list it) and read `file` in it: the package manager
    // reads packages as an unprivileged user of its own. Nobody else may change either.
    virtual OsResult<void> share_for_reading(const std::filesystem::path& folder,
                                             const std::filesystem::path& file) = 0;
    virtual OsResult<ProgramEnd> run_and_wait(const std::filesystem::path& program,
                                              const std::vector<std::string>& arguments) = 0;
};

class SystemPackageManagerOs final : public PackageManagerOs {
  public:
    std::filesystem::path temp_dir() override;
    std::uint64_t random_seed() override;
    OsResult<DirCreation> create_dir(const std::filesystem::path& path) override;
    OsResult<std::unique_ptr<WritableFile>> create_new_file(
        const std::filesystem::path& path) override;
    OsResult<void> remove_file(const std::filesystem::path& path) override;
    std::optional<std::string> environment_variable(const std::string& name) override;
    long launch(std::string_view verb, const std::filesystem::path& program,
                const std::string& parameters) override;
    [[noreturn]] void exit_process(int code) override;

    OsResult<void> share_for_reading(const std::filesystem::path& folder,
                                     const std::filesystem::path& file) override;
    OsResult<void> remove_dir(const std::filesystem::path& path) override;
    OsResult<ProgramEnd> run_and_wait(const std::filesystem::path& program,
                                      const std::vector<std::string>& arguments) override;

  private:
    SystemInstallerOs installer_os_;
};

}  // namespace ventarol::platform
