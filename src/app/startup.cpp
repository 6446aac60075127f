/*
 * Runs the program from start to exit status: the shell pieces go into the builder, the context is
 * made on its own thread, and the built application enters its loop. A failed thread or build ends
 * in platform::fatal.
 */
#include "app/startup.hpp"

#include <optional>
#include <utility>

#include "platform/fatal.hpp"
#include "platform/thread.hpp"
#include "settings/names.hpp"
#include "update/config.hpp"

namespace ventarol::app {

namespace {

constexpr std::string_view kContextThreadName = "ctx-builder";
constexpr std::string_view kThreadFailedText = "unable to create thread with 8MiB stack";
constexpr std::string_view kStartFailedText = "erro ao abrir o Ventarol: ";

settings::ApplicationContext build_context_on_startup_thread(StartupPieces& pieces) {
    std::optional<settings::ApplicationContext> context;
    // The captures with initialisers run on the calling thread; only build_context uses the new
    // stack. The body writes to a local by reference, so run_on_thread must not return before the
    // body ends.
    auto ran = platform::run_on_thread(
        kContextThreadName, kStartupStackSize,
        [&, content = pieces.make_content(), scripts = pieces.page_scripts()]() mutable {
            context.emplace(pieces.build_context(std::move(content), std::move(scripts)));
        });
    if (!ran) {
        platform::fatal(kThreadFailedText);
    }
    return std::move(*context);
}

}  // namespace

base::Result<void> validate_updater_settings(const nlohmann::ordered_json& settings) {
    VENTAROL_TRY_VOID(update::UpdaterConfig::from_json(settings));
    return {};
}

int start(StartupPieces pieces) {
    shell::ApplicationBuilder builder{std::move(pieces.backend)};
    builder.component(std::string{settings::kUpdaterComponent}, std::move(pieces.updater_init));
    builder.command_handler(std::move(pieces.command_handler));
    builder.setup(std::move(pieces.setup));
    // The moves above leave the three context functions in pieces untouched, so they can still be
    // called here.
    auto context = build_context_on_startup_thread(pieces);
    auto application = std::move(builder).build(std::move(context));
    if (!application) {
        platform::fatal(std::string{kStartFailedText} + application.error().text);
    }
    return (*application)->run();
}

}  // namespace ventarol::app
