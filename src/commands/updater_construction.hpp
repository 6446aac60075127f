#pragma once

// Makes a fresh updater for one page command call from the application's package information
// and the updater component's settings.

#include "base/error.hpp"
#include "commands/update_environment.hpp"
#include "shell/app_handle.hpp"
#include "update/updater.hpp"

namespace ventarol::commands {

base::Result<update::Updater> updater_for_app(const shell::AppHandle& app,
                                              const UpdateEnvironment& environment);

}  // namespace ventarol::commands
