/*
 * Formats the version from the application's package information as text.
 */
#include "commands/version_command.hpp"

namespace ventarol::commands {

std::string versao_app(const shell::AppHandle& app) {
    return app.package_info().version.to_string();
}

}  // namespace ventarol::commands
