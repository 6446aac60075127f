// restart_probe MARK [ARGUMENT...]: an application whose page asks for a restart as it loads,
// the restart being made from a thread of its own. The restarted process finds
// VENTAROL_RESTART_PROBE_RESTARTED set: it writes its command line (/proc/self/cmdline) to MARK
// and ends with 0. Other exits: 2 when the loop ended without a restart, 3 when no restart came
// within a minute, 64 without MARK.

#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/application.hpp"
#include "shell/gtk/backend.hpp"
#include "shell/local_content.hpp"
#include "shell/window.hpp"
#include "test_support/packaged_pages.hpp"

namespace {

constexpr char kRestarted[] = "VENTAROL_RESTART_PROBE_RESTARTED";
constexpr guint kGiveUpSeconds = 60;

}  // namespace

int main(int argc, char** argv) {
    using namespace ventarol;
    if (argc < 2) {
        return 64;
    }
    if (std::getenv(kRestarted) != nullptr) {
        std::ofstream out{argv[1]};
        std::ifstream cmdline{"/proc/self/cmdline"};
        out << cmdline.rdbuf();
        return 0;
    }
    ::setenv(kRestarted, "1", 1);

    test_support::PackagedPages pages;
    pages.pages["/index.html"] =
        test_support::brotli(test_support::read_fixture(VENTAROL_FIXTURES_DIR "/restart.html"));
    auto built =
        shell::ApplicationBuilder{
            shell::gtk::backend(std::vector<std::string>(argv, argv + argc),
                                shell::TopFrameRule{"127.0.0.1", std::string{shell::kLocalScheme},
                                                    std::string{shell::kLocalHost}})}
            .command_handler([](shell::CommandCall& call) {
                std::thread([app = call.app] { app.restart(); }).detach();
                return true;
            })
            .setup([](shell::AppHandle app) -> base::Result<void> {
                auto window = shell::WindowBuilder{std::move(app), "main", "index.html"}.build();
                if (!window) {
                    return std::unexpected(window.error());
                }
                return {};
            })
            .build(pages.make({"restart"}));
    if (built) {
        g_timeout_add_seconds(
            kGiveUpSeconds, [](gpointer) -> gboolean { std::_Exit(3); }, nullptr);
        (*built)->run();
    }
    std::_Exit(2);  // the loop ended without a restart
}
