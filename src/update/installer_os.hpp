#pragma once

// The operating-system operations of the installer hand-off, behind one interface so the
// hand-off can be exercised against a double. SystemInstallerOs forwards to the platform's
// functions.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace ventarol::update {

class InstallerOs {
  public:
    virtual ~InstallerOs() = default;

    // The user's temporary folder.
    virtual std::filesystem::path temp_dir() = 0;
    // Fresh entropy from the system, to seed the hand-off's generator of folder names.
    virtual std::uint64_t random_seed() = 0;
    // Creates a folder only the user can enter; tells "already exists" apart from other errors.
    virtual platform::OsResult<platform::DirCreation> create_dir(
        const std::filesystem::path& path) = 0;
    // Creates a file that must not exist yet, writable by the caller and executable.
    virtual platform::OsResult<std::unique_ptr<platform::WritableFile>> create_new_file(
        const std::filesystem::path& path) = 0;
    virtual platform::OsResult<void> remove_file(const std::filesystem::path& path) = 0;
    // Removes an empty folder.
    virtual platform::OsResult<void> remove_dir(const std::filesystem::path& path) = 0;
    virtual std::optional<std::string> environment_variable(const std::string& name) = 0;
    // Starts `program` with `parameters` the way the Windows shell does: no working folder, shown.
    // Returns a value above 32 when it started, else one of the launcher's error codes
    // (platform/launcher.hpp).
    virtual long launch(std::string_view verb, const std::filesystem::path& program,
                        const std::string& parameters) = 0;
    // Ends the process at once with `code`. The system's own never returns.
    virtual void exit_process(int code) = 0;
};

// The system's operations of InstallerOs on top of `Interface` (InstallerOs or an interface
// derived from it), so that each derived interface's system class forwards them once.
template <class Interface>
class SystemInstallerOperations : public Interface {
  public:
    std::filesystem::path temp_dir() override;
    std::uint64_t random_seed() override;
    platform::OsResult<platform::DirCreation> create_dir(
        const std::filesystem::path& path) override;
    platform::OsResult<std::unique_ptr<platform::WritableFile>> create_new_file(
        const std::filesystem::path& path) override;
    platform::OsResult<void> remove_file(const std::filesystem::path& path) override;
    platform::OsResult<void> remove_dir(const std::filesystem::path& path) override;
    std::optional<std::string> environment_variable(const std::string& name) override;
    long launch(std::string_view verb, const std::filesystem::path& program,
                const std::string& parameters) override;
    [[noreturn]] void exit_process(int code) override;
};

class SystemInstallerOs final : public SystemInstallerOperations<InstallerOs> {};

}  // namespace ventarol::update
