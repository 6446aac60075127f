#pragma once

// What the hostile update server tests share: an application double for the update commands,
// the answers the page would receive, and an installer hand-off that runs for real except that
// starting the installer and ending the process are recorded instead of done.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "commands/update_environment.hpp"
#include "platform/installer_os.hpp"
#include "shell/app_handle.hpp"
#include "shell/command.hpp"
#include "update/installer.hpp"

namespace ventarol::hostile {

// The application as the update commands see it: version 1.0.3, the updater settings given,
// started without arguments of its own.
class FakeApp final : public shell::AppCore {
  public:
    explicit FakeApp(nlohmann::ordered_json updater_settings)
        : context_{.settings = {},
                   .package_info = {"Ventarol", base::Version::parse("1.0.3").value(), "",
                                    "Ventarol para Windows", "ventarol"},
                   .default_window_icon = std::nullopt,
                   .access_policy = settings::AccessPolicy{{}, {}, {}},
                   .packaged_content = settings::PackagedContent{{}},
                   .page_scripts = {}},
          updater_settings_(std::move(updater_settings)) {}

    const settings::ApplicationContext& context() const override { return context_; }
    const nlohmann::ordered_json* component_settings(std::string_view name) const override {
        return name == "updater" ? &updater_settings_ : nullptr;
    }
    const std::vector<std::string>& arguments() const override { return arguments_; }
    void run_on_main(std::function<void()> fn) override { fn(); }
    void cleanup() override {}
    // The hand-off below always returns its error, so nothing asks for a restart.
    [[noreturn]] void restart() override { std::abort(); }

  private:
    settings::ApplicationContext context_;
    nlohmann::ordered_json updater_settings_;
    std::vector<std::string> arguments_{"/opt/ventarol/ventarol"};
};

// The answers given to the calls made through it, as the page receives them:
// `ok null`, `ok "1.0.4"`, `error "text"`.
class Answers {
  public:
    shell::Responder responder() {
        return shell::Responder([this](shell::CommandResult result) {
            std::lock_guard lock(mutex_);
            texts_.push_back((result.ok ? "ok " : "error ") + result.json);
            changed_.notify_all();
        });
    }

    std::size_t count() {
        std::lock_guard lock(mutex_);
        return texts_.size();
    }

    // Waits for the first answer; fails the test after a generous limit.
    std::string first() {
        std::unique_lock lock(mutex_);
        const bool arrived =
            changed_.wait_for(lock, std::chrono::seconds(60), [&] { return !texts_.empty(); });
        EXPECT_TRUE(arrived) << "no answer";
        return arrived ? texts_.front() : "no answer";
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
};

inline std::string error_answer(std::string_view text) {
    return "error " + nlohmann::json(std::string{text}).dump();
}

// The system's own file operations in the system's temporary folder; the installer start and
// the process exit are recorded. A recorded start is reported as started (code 33), so the
// hand-off then asks to end the process.
class RecordingOs final : public platform::InstallerOs {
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
    std::optional<std::string> environment_variable(const std::string& name) override {
        return os_.environment_variable(name);
    }
    long launch(std::string_view, const std::filesystem::path& program,
                const std::string& parameters) override {
        std::lock_guard lock(mutex_);
        starts_.push_back(Start{program, parameters});
        return 33;
    }
    void exit_process(int code) override {
        std::lock_guard lock(mutex_);
        starts_.back().exit_code = code;
    }

    std::vector<Start> take_starts() {
        std::lock_guard lock(mutex_);
        return std::exchange(starts_, {});
    }

  private:
    platform::SystemInstallerOs os_;
    std::mutex mutex_;
    std::vector<Start> starts_;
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

// A fresh folder that the test points TMPDIR at, so that whatever the hand-off writes can be
// seen there and nowhere else. Set it before any thread starts; it is removed at the end.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "hostile-tmp-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = pattern;
        if (const char* saved = std::getenv("TMPDIR")) {
            saved_ = saved;
        }
        ::setenv("TMPDIR", path_.c_str(), 1);
    }
    ~TemporaryFolder() {
        if (saved_) {
            ::setenv("TMPDIR", saved_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Empties the folder (after a hand-off that wrote into it).
    void clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            std::filesystem::remove_all(entry.path());
        }
    }

  private:
    std::filesystem::path path_;
    std::optional<std::string> saved_;
};

}  // namespace ventarol::hostile
