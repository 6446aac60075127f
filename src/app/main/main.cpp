// The program: start-up with the GTK shell, the command dispatcher and the main window.

#include <string>
#include <vector>

#include "app/setup_hook.hpp"
#include "app/startup.hpp"
#include "base/async/thread_pool.hpp"
#include "base/http/io_loop.hpp"
#include "commands/dispatcher.hpp"
#include "settings/context.hpp"
#include "shell/gtk/backend.hpp"

int main(int argc, char** argv) {
    using namespace ventarol;
    // The task runtime of the update commands lives as long as the process.
    async::ThreadPool pool;
    http::IoLoop io_loop{pool};
    return app::start(app::StartupPieces{
        .backend = shell::gtk::backend(std::vector<std::string>(argv, argv + argc)),
        .updater_init = app::validate_updater_settings,
        .command_handler = commands::Dispatcher{pool, io_loop},
        .setup = app::setup,
        .make_content = settings::PackagedContent::make,
        .build_context = settings::build_context,
    });
}
