/*
 * Fills an updater from the component's settings, the application's package information and
 * arguments, and the command's environment. The settings are looked up and parsed first, so an
 * error there returns before anything is assembled.
 */
#include "commands/updater_construction.hpp"

#include "settings/names.hpp"

namespace ventarol::commands {

namespace {

constexpr std::string_view kComponentMissing = "the updater component is not registered";

}  // namespace

base::Result<update::Updater> updater_for_app(const shell::AppHandle& app,
                                              const UpdateEnvironment& environment) {
    // Start-up always registers the component (and has validated its settings by then); an
    // application without it fails the call rather than end the program.
    const nlohmann::ordered_json* settings = app.component_settings(settings::kUpdaterComponent);
    if (settings == nullptr) {
        return base::fail(kComponentMissing);
    }
    VENTAROL_TRY(config, update::UpdaterConfig::from_json(*settings));

    const settings::PackageInfo& package = app.package_info();
    const std::vector<std::string>& arguments = app.arguments();

    update::Updater updater;
    updater.app_name = package.name;
    updater.current_version = package.version;
    updater.config = std::move(*config);
    updater.platform = environment.platform;
    // The first argument, by convention the program itself, is left out: {app, --x} gives {--x}.
    // An empty list has no begin() + 1, hence the check.
    if (!arguments.empty()) {
        updater.program_args.assign(arguments.begin() + 1, arguments.end());
    }
    // Both callbacks capture their own copy of the handle, so they can run after the caller's
    // `app` reference is gone.
    updater.before_exit = [app] { app.cleanup(); };
    updater.hold_running = [app] { return app.hold_running(); };
    updater.ca_file = environment.ca_file;

    if (environment.executable_path) {
        return update::make_updater(std::move(updater), environment.executable_path);
    }
    return update::make_updater(std::move(updater));
}

}  // namespace ventarol::commands
