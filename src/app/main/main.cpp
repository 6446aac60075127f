// The program: start-up with the GTK shell, the command dispatcher and the main window.

#include <string>
#include <vector>

#include "app/setup_hook.hpp"
#include "app/startup.hpp"
#include "settings/context.hpp"
#include "shell/gtk/backend.hpp"

namespace {

// No page command is handled yet; unknown calls are answered by the shell.
bool handle_command(ventarol::shell::CommandCall& /*call*/) {
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ventarol;
    return app::start(app::StartupPieces{
        .backend = shell::gtk::backend(std::vector<std::string>(argv, argv + argc)),
        .updater_init = app::validate_updater_settings,
        .command_handler = handle_command,
        .setup = app::setup,
        .make_content = settings::PackagedContent::make,
        .build_context = settings::build_context,
    });
}
