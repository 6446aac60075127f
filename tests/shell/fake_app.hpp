#pragma once

// An application core without a display: records the windows asked for and runs main-thread
// work at once.

#include <memory>
#include <string>
#include <vector>

#include "shell/app_handle.hpp"
#include "shell/window.hpp"

namespace ventarol::shell::testing {

class FakeApp final : public AppCore {
  public:
    const settings::ApplicationContext& context() const override { return *context_; }
    const nlohmann::ordered_json* component_settings(std::string_view) const override {
        return nullptr;
    }
    const std::vector<std::string>& arguments() const override { return arguments_; }
    void run_on_main(std::function<void()> fn) override { fn(); }
    void cleanup() override {}
    [[noreturn]] void restart() override { std::abort(); }

    base::Result<std::shared_ptr<Window>> create_window(WindowSpec spec) override {
        if (!window_factory) {
            return AppCore::create_window(std::move(spec));
        }
        specs.push_back(spec);
        return window_factory(std::move(spec));
    }

    std::function<base::Result<std::shared_ptr<Window>>(WindowSpec)> window_factory;
    std::vector<WindowSpec> specs;

  private:
    // The core is only used as a handle here; nothing reads the context.
    std::unique_ptr<settings::ApplicationContext> context_;
    std::vector<std::string> arguments_;
};

}  // namespace ventarol::shell::testing
