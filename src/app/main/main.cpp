// The program: start-up with the GTK shell, the command dispatcher and the main window.

#include <string>
#include <vector>

#include "app/navigation_policy.hpp"
#include "app/setup_hook.hpp"
#include "app/startup.hpp"
#include "base/async/thread_pool.hpp"
#include "commands/dispatcher.hpp"
#include "http/io_loop.hpp"
#include "platform/process_exit.hpp"
#include "settings/build_config.hpp"
#include "settings/context.hpp"
#include "shell/engine_options.hpp"
#include "shell/gtk/backend.hpp"
#include "shell/gtk/engine_process.hpp"
#include "shell/page_scripts.hpp"

int main(int argc, char** argv) {
    using namespace ventarol;
    // Before any thread starts.
    shell::gtk::prepare_engine_process(shell::engine_options(app::kMainWindowEngineArguments));
    // The task runtime of the update commands lives as long as the process.
    base::async::ThreadPool pool;
    http::IoLoop io_loop{pool};
    const int status = app::start(app::StartupPieces{
        .backend = shell::gtk::backend(
            std::vector<std::string>(argv, argv + argc),
            app::top_frame_rule(std::string{settings::build_config::kSiteHost})),
        .updater_init = app::validate_updater_settings,
        .command_handler = commands::Dispatcher{pool, io_loop},
        .setup = app::setup,
        .make_content = settings::PackagedContent::make,
        .page_scripts = shell::page_scripts,
        .build_context = settings::build_context,
    });
    // The window has closed and the shell has let its objects go. Tasks still running (a
    // download, a signature check of a large package) end with the process rather than being
    // waited for: none of their answers could reach a page any more.
    platform::exit_process(status);
}
