#pragma once

// The application as the shell assembles it: components, command handler, setup hook and the
// application context, handed to a backend that owns the event loop and the web engine.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "settings/context.hpp"
#include "shell/app_handle.hpp"
#include "shell/command.hpp"

namespace ventarol::shell {

// Validates a component's settings object when the application is built.
using ComponentInit = std::function<base::Result<void>(const nlohmann::ordered_json&)>;

// Called once on the main thread when the event loop is ready.
using SetupHook = std::function<base::Result<void>(AppHandle)>;

struct Component {
    std::string name;
    ComponentInit init;
};

// What the builder hands the backend once every component has accepted its settings.
struct ApplicationParts {
    settings::ApplicationContext context;
    settings::ComponentSettings component_settings;  // of the registered components
    CommandHandler command_handler;
    SetupHook setup;
};

class Application {
  public:
    virtual ~Application() = default;
    // Runs the event loop on the calling thread until the application exits; returns its status.
    virtual int run() = 0;
};

// Makes the running application from its parts: creates the event loop and the engine runtime.
using Backend = std::function<base::Result<std::unique_ptr<Application>>(ApplicationParts)>;

class ApplicationBuilder {
  public:
    // The shell's defaults: no component, a handler that handles nothing, a hook that succeeds.
    explicit ApplicationBuilder(Backend backend);

    ApplicationBuilder& component(std::string name, ComponentInit init);
    ApplicationBuilder& command_handler(CommandHandler handler);
    ApplicationBuilder& setup(SetupHook hook);

    // Initialises every component with its settings object from the context (null when the
    // settings hold none), in registration order, then has the backend make the application.
    base::Result<std::unique_ptr<Application>> build(settings::ApplicationContext context);

  private:
    Backend backend_;
    std::vector<Component> components_;
    CommandHandler command_handler_;
    SetupHook setup_;
};

// Calls the setup hook; an error ends the process with the setup failure text.
void run_setup_hook(const SetupHook& hook, AppHandle app);

}  // namespace ventarol::shell
