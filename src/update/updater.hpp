#pragma once

// The updater: everything one update check, and the download and hand-off after it, work from.
// Each page command call makes its own and drops it when the call ends.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/semver.hpp"
#include "update/available_update.hpp"
#include "update/config.hpp"
#include "update/platform_identity.hpp"

namespace ventarol::update {

struct Updater {
    std::string app_name;
    base::Version current_version;
    UpdaterConfig config;
    Headers headers;                    // extra request headers
    std::optional<std::string> target;  // platform key override; the OS name when none
    PlatformIdentity platform = PlatformIdentity::of_build();
    std::vector<std::string> program_args;  // without the program path
    std::function<void()> before_exit;
    HoldRunning hold_running;  // whether the application still runs (installer hand-off)
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> proxy;
    std::optional<std::string> ca_file;  // tests and the publisher's tool only
    std::filesystem::path extract_path;  // the executable's folder
};

using ExecutablePathProvider = std::function<base::Result<std::filesystem::path>()>;

// Validates `updater` and fills in its extract path, in this order: at least one endpoint
// ("Updater does not have any endpoints set."), the executable's path (the system's error),
// a parent folder of that path ("Failed to determine updater package extract path.").
base::Result<Updater> make_updater(Updater updater, const ExecutablePathProvider& executable_path);

// The same with the running program's own executable path.
base::Result<Updater> make_updater(Updater updater);

}  // namespace ventarol::update
