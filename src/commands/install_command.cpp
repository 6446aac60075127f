#include "commands/install_command.hpp"

#include <optional>

#include "commands/updater_construction.hpp"
#include "update/check.hpp"
#include "update/deb_handoff.hpp"
#include "update/download.hpp"
#include "update/installer.hpp"

namespace ventarol::commands {

namespace {

// The system's installation step for this build: a Debian package goes to the package manager
// in a build packaged as one (and returns once installed); anything else goes to the installer
// hand-off, which returns only when it failed.
Installer system_installer(const update::PlatformIdentity& platform) {
    const bool packaged_as_deb = platform.installer_kind == update::kDebInstallerKind;
    return [packaged_as_deb](std::span<const std::uint8_t> package,
                             const update::AvailableUpdate& update) -> base::Result<void> {
        if (packaged_as_deb && update::is_deb_package(package)) {
            return update::install_deb(package, update);
        }
        return std::unexpected(update::hand_off(package, update));
    };
}

// The check with a fresh updater, which is dropped before anything is downloaded.
base::async::Task<base::Result<std::optional<update::AvailableUpdate>>> find_update(
    const shell::AppHandle& app, http::LoopHandle loop, const UpdateEnvironment& environment) {
    VENTAROL_CO_TRY(updater, updater_for_app(app, environment));
    co_return co_await update::check_for_update(*updater, loop);
}

}  // namespace

base::async::Task<base::Result<void>> instalar_atualizacao(shell::AppHandle app,
                                                           http::LoopHandle loop,
                                                           UpdateEnvironment environment) {
    // 1.-3. Construction and check; keep only the available update.
    VENTAROL_CO_TRY(found, co_await find_update(app, loop, environment));
    if (!*found) {
        co_return base::Result<void>{};
    }
    const update::AvailableUpdate update = std::move(**found);

    // 4.-5. The package, whole, in memory (nobody watches its progress), then its signature:
    // nothing reaches the installer unless it holds.
    const update::UpdaterConfig& config = update.installer.config;
    VENTAROL_CO_TRY(package, co_await update::download_verified_package(
                                 loop, update, config.pubkey, config.require_signed_version));

    // 6. The hand-off ends the process when it succeeds on this platform.
    const Installer install =
        environment.install ? environment.install : system_installer(environment.platform);
    VENTAROL_CO_TRY(installed, install(package->span(), update));

    // 7. An installation that returns leaves the restart to the application.
    *package = update::PackageBuffer{};
    app.restart();
}

}  // namespace ventarol::commands
