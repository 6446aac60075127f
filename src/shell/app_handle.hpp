#pragma once

// The shell's handle on the running application: copyable, usable on any thread.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "settings/context.hpp"

namespace ventarol::shell {

struct WindowSpec;
class Window;

// What a running application offers its handle; the GTK backend and test doubles implement it.
class AppCore {
  public:
    virtual ~AppCore() = default;

    virtual const settings::ApplicationContext& context() const = 0;
    // The settings object that the named component was initialised with, or null.
    virtual const nlohmann::ordered_json* component_settings(std::string_view name) const = 0;
    // The process's command-line arguments as recorded at start-up (program path first).
    virtual const std::vector<std::string>& arguments() const = 0;
    // Runs `fn` on the main thread (at once when already there); once the event loop has ended
    // it is dropped instead.
    virtual void run_on_main(std::function<void()> fn) = 0;
    // The application clean-up: what must happen before the process is handed over. Does
    // nothing once the event loop has ended.
    virtual void cleanup() = 0;
    // Keeps the application from ending until the returned hold is dropped, for work that must
    // not begin once it has ended (starting the installer that replaces it). Fails with "the
    // application has ended" once the event loop has ended. Cores without a loop hold nothing.
    virtual base::Result<std::shared_ptr<void>> hold_running();
    // Stops the loop, cleans up, starts the executable again with the same arguments and
    // ends this process.
    [[noreturn]] virtual void restart() = 0;
    // Opens a window with a web view (main thread only). Cores without windows fail.
    virtual base::Result<std::shared_ptr<Window>> create_window(WindowSpec spec);
};

class AppHandle {
  public:
    explicit AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

    const settings::ApplicationContext& context() const { return core_->context(); }
    const settings::PackageInfo& package_info() const { return core_->context().package_info; }
    const nlohmann::ordered_json* component_settings(std::string_view name) const {
        return core_->component_settings(name);
    }
    const std::vector<std::string>& arguments() const { return core_->arguments(); }
    void run_on_main(std::function<void()> fn) const { core_->run_on_main(std::move(fn)); }
    void cleanup() const { core_->cleanup(); }
    base::Result<std::shared_ptr<void>> hold_running() const { return core_->hold_running(); }
    [[noreturn]] void restart() const {
        core_->restart();
        std::unreachable();  // the compiler does not carry [[noreturn]] through a virtual call
    }
    base::Result<std::shared_ptr<Window>> create_window(WindowSpec spec) const;

  private:
    std::shared_ptr<AppCore> core_;
};

}  // namespace ventarol::shell
