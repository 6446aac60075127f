/*
 * Builds a new updater for each call, awaits its check and reduces the update found to its version
 * text.
 */
#include "commands/check_command.hpp"

#include "commands/updater_construction.hpp"
#include "update/check.hpp"

namespace ventarol::commands {

base::async::Task<base::Result<std::optional<std::string>>> verificar_atualizacao(
    shell::AppHandle app, http::LoopHandle loop, UpdateEnvironment environment) {
    VENTAROL_CO_TRY(updater, updater_for_app(app, environment));
    VENTAROL_CO_TRY(checked, co_await update::check_for_update(*updater, loop));
    // A failed check has already returned above, so empty here means no update.
    if (!*checked) {
        co_return std::nullopt;
    }
    co_return std::move((*checked)->version);
}

}  // namespace ventarol::commands
