#pragma once

// What the hostile update server tests share: the application double and answers of the
// command tests, and an installer hand-off that runs for real except that starting the installer
// and ending the process are recorded instead of done.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/update_environment.hpp"
#include "shell/app_handle.hpp"
#include "shell/command.hpp"
#include "test_support/app_double.hpp"
#include "test_support/environment.hpp"
#include "update/installer.hpp"
#include "update/installer_os.hpp"

namespace ventarol::hostile {

using test_support::Answers;
using test_support::FakeApp;
using test_support::TemporaryFolder;

// The package the hostile servers serve: an installer of a newer release.
inline constexpr const char* kPackage = "MZ the installer of a newer release";

inline std::string error_answer(std::string_view text) {
    return "error " + nlohmann::json(std::string{text}).dump();
}

// The system's own file operations in the system's temporary folder; the installer start and
// the process exit are recorded. A recorded start is reported as started (code 33), so the
// hand-off then asks to end the process.
class RecordingOs final : public update::InstallerOs {
  public:
    struct Start {
        std::filesystem::path program;
        std::string parameters;
        int exit_code = -1;
    };

    std::filesystem::path temp_dir() override { return os_.temp_dir(); }
    std::uint64_t random_seed() override { return os_.random_seed(); }
    platform::OsResult<platform::DirCreation> create_dir(
        const std::filesystem::path& path) override {
        return os_.create_dir(path);
    }
    platform::OsResult<std::unique_ptr<platform::WritableFile>> create_new_file(
        const std::filesystem::path& path) override {
        return os_.create_new_file(path);
    }
    platform::OsResult<void> remove_file(const std::filesystem::path& path) override {
        return os_.remove_file(path);
    }
    platform::OsResult<void> remove_dir(const std::filesystem::path& path) override {
        return os_.remove_dir(path);
    }
    std::optional<std::string> environment_variable(const std::string& name) override {
        return os_.environment_variable(name);
    }
    long launch(std::string_view, const std::filesystem::path& program,
                const std::string& parameters) override {
        std::lock_guard lock(mutex_);
        starts_.push_back(Start{program, parameters});
        latest_start_[std::this_thread::get_id()] = starts_.size() - 1;
        return 33;
    }
    // A hand-off asks to end the process right after its own start, on the same thread; two
    // hand-offs at once may start both installers before either asks.
    void exit_process(int code) override {
        std::lock_guard lock(mutex_);
        starts_.at(latest_start_.at(std::this_thread::get_id())).exit_code = code;
    }

    std::vector<Start> take_starts() {
        std::lock_guard lock(mutex_);
        latest_start_.clear();
        return std::exchange(starts_, {});
    }

  private:
    update::SystemInstallerOs os_;
    std::mutex mutex_;
    std::vector<Start> starts_;
    std::map<std::thread::id, std::size_t> latest_start_;
};

// The installation step of the commands: the real hand-off on `os`.
inline commands::Installer recorded_hand_off(RecordingOs& os) {
    return [&os](std::span<const std::uint8_t> package,
                 const update::AvailableUpdate& update) -> base::Result<void> {
        return std::unexpected(update::hand_off(package, update, os));
    };
}

// Every file and folder below `root`, as paths relative to it, sorted.
inline std::vector<std::string> tree(const std::filesystem::path& root) {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        entries.push_back(std::filesystem::relative(entry.path(), root).string());
    }
    std::ranges::sort(entries);
    return entries;
}

}  // namespace ventarol::hostile
