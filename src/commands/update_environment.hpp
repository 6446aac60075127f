#pragma once

// What the update commands take from their surroundings besides the application handle: the
// running program's executable path, its platform identity, the installation step and, for
// tests, a CA bundle. The program uses the defaults.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/error.hpp"
#include "update/available_update.hpp"
#include "update/platform_identity.hpp"
#include "update/updater.hpp"

namespace ventarol::commands {

// Installs a verified package. Returns only on failure where the process ends on success;
// a success means the application must restart itself.
using Installer = std::function<base::Result<void>(std::span<const std::uint8_t>,
                                                   const update::AvailableUpdate&)>;

struct UpdateEnvironment {
    update::ExecutablePathProvider executable_path;  // the running program's own when empty
    update::PlatformIdentity platform = update::PlatformIdentity::of_build();
    Installer install;                   // the installer hand-off when empty
    std::optional<std::string> ca_file;  // the system's CA bundle when none
};

}  // namespace ventarol::commands
