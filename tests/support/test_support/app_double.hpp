#pragma once

// An application double without a display, and the answers page commands give, shared by the
// tests that run the shell or the commands without a window.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/semver.hpp"
#include "shell/app_handle.hpp"
#include "shell/command.hpp"
#include "shell/window.hpp"

namespace ventarol::test_support {

// The application as a test needs it: version 1.0.3, the component settings and the program
// arguments given, main-thread work run at once. Clean-ups are counted; a restart runs
// `before_restart`, then ends the process with kRestartedExitCode. With a `window_factory`,
// windows asked for are recorded in `specs` and made by it; without, the core's own answer.
class FakeApp : public shell::AppCore {
  public:
    static constexpr int kRestartedExitCode = 42;
    // Settings by component name.
    using Components = std::map<std::string, nlohmann::ordered_json, std::less<>>;

    // No component settings.
    FakeApp() : FakeApp(Components{}) {}
    // The updater's settings, as the commands read them.
    explicit FakeApp(nlohmann::ordered_json updater_settings,
                     std::vector<std::string> arguments = {"/opt/ventarol/ventarol"})
        : FakeApp(Components{{"updater", std::move(updater_settings)}}, std::move(arguments)) {}
    explicit FakeApp(Components components,
                     std::vector<std::string> arguments = {"/opt/ventarol/ventarol"})
        : context_{.settings = {},
                   .package_info = {"Ventarol", base::Version::parse("1.0.3").value(), "",
                                    "Ventarol para Windows", "ventarol"},
                   .default_window_icon = std::nullopt,
                   .access_policy = settings::AccessPolicy{{}, {}, {}},
                   .packaged_content = settings::PackagedContent{{}},
                   .page_scripts = {}},
          components_(std::move(components)),
          arguments_(std::move(arguments)) {}

    const settings::ApplicationContext& context() const override { return context_; }
    const nlohmann::ordered_json* component_settings(std::string_view name) const override {
        const auto found = components_.find(name);
        return found == components_.end() ? nullptr : &found->second;
    }
    const std::vector<std::string>& arguments() const override { return arguments_; }
    void run_on_main(std::function<void()> fn) override { fn(); }
    void cleanup() override { ++cleanups; }
    [[noreturn]] void restart() override {
        if (before_restart) {
            before_restart();
        }
        std::_Exit(kRestartedExitCode);
    }
    base::Result<std::shared_ptr<shell::Window>> create_window(shell::WindowSpec spec) override {
        if (!window_factory) {
            return AppCore::create_window(std::move(spec));
        }
        specs.push_back(spec);
        return window_factory(std::move(spec));
    }

    std::atomic<int> cleanups = 0;
    std::function<void()> before_restart;
    std::function<base::Result<std::shared_ptr<shell::Window>>(shell::WindowSpec)> window_factory;
    std::vector<shell::WindowSpec> specs;

  private:
    settings::ApplicationContext context_;
    Components components_;
    std::vector<std::string> arguments_;
};

// An answer as the page receives it: `ok null`, `ok "1.0.4"`, `error "text"`.
inline std::string answer_text(const shell::CommandResult& result) {
    return (result.ok ? "ok " : "error ") + result.json;
}

// The answers given to the calls made through it, in the order they arrived.
class Answers {
  public:
    shell::Responder responder() {
        return shell::Responder([this](shell::CommandResult result) {
            std::lock_guard lock(mutex_);
            results_.push_back(std::move(result));
            changed_.notify_all();
        });
    }

    std::size_t count() {
        std::lock_guard lock(mutex_);
        return results_.size();
    }

    // Waits for `n` answers; fails the test after a generous limit.
    std::vector<shell::CommandResult> wait_for(std::size_t n) {
        std::unique_lock lock(mutex_);
        const bool arrived =
            changed_.wait_for(lock, std::chrono::seconds(60), [&] { return results_.size() >= n; });
        EXPECT_TRUE(arrived) << "only " << results_.size() << " of " << n << " answers";
        return results_;
    }

    // The first answer, once there is one.
    std::string first() {
        const auto results = wait_for(1);
        return results.empty() ? "no answer" : answer_text(results.front());
    }

    // The single answer.
    std::string only() {
        const auto results = wait_for(1);
        return results.size() == 1 ? answer_text(results.front()) : "no single answer";
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<shell::CommandResult> results_;
};

}  // namespace ventarol::test_support
