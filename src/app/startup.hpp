#pragma once

// Start-up: assembles the application from its pieces, builds the application context on a
// start-up thread, builds the application and runs it. Every failure on the way is fatal.

#include <functional>
#include <string>
#include <vector>

#include "settings/context.hpp"
#include "shell/application.hpp"

namespace ventarol::app {

struct StartupPieces {
    shell::Backend backend;
    shell::ComponentInit updater_init;
    shell::CommandHandler command_handler;
    shell::SetupHook setup;
    std::function<settings::PackagedContent()> make_content;
    std::function<std::vector<std::string>()> page_scripts;
    std::function<settings::ApplicationContext(settings::PackagedContent,
                                               std::vector<std::string> page_scripts)>
        build_context;
};

inline constexpr std::size_t kStartupStackSize = 8 * 1024 * 1024;

// Runs the application and returns the event loop's exit status.
int start(StartupPieces pieces);

// Validates the "updater" settings object.
base::Result<void> validate_updater_settings(const nlohmann::ordered_json& settings);

}  // namespace ventarol::app
