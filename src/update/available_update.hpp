#pragma once

// The result of a successful update check: everything the download, the signature check and
// the installer hand-off need, owned by the caller.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/rfc3339.hpp"
#include "base/url.hpp"
#include "http/headers.hpp"
#include "update/config.hpp"
#include "update/manifest.hpp"

namespace ventarol::update {

using http::Headers;

// Asked by the installer hand-off before it writes the installer file and again right before
// it starts the installer: a hold that keeps the application from ending until the process
// ends or the start has failed. An error means the application has ended; then nothing is
// written or started.
using HoldRunning = std::function<base::Result<std::shared_ptr<void>>()>;

// What the package download takes over from the updater: extra headers and proxy; no time limit.
struct RequestSettings {
    Headers headers;
    std::optional<std::string> proxy;
    std::optional<std::string>
        ca_file;  // tests and the publisher's tool only; the program sets none
};

// What the installer hand-off takes over from the updater.
struct InstallerSettings {
    UpdaterConfig config;
    std::string app_name;
    std::vector<std::string> program_args;  // without the program path
    std::function<void()> before_exit;
    bool restart_after_install = true;
    HoldRunning hold_running;  // none: nothing to ask
};

// currentVersion and rawJson are the available update's own field names, the ones the system
// uses for this record everywhere; they are kept as written rather than in snake_case.
struct AvailableUpdate {
    std::string currentVersion;  // version text
    std::string version;         // the announced version, written back as version text
    std::optional<base::OffsetDateTime> date;
    std::optional<std::string> body;
    // The manifest as received, every member as written; raw_manifest() gives its plain JSON
    // value. Kept as read, not converted: nothing on the check's road looks at it.
    ManifestDocument rawJson;
    base::Url download_url;
    std::string signature;
    RequestSettings request;
    InstallerSettings installer;
};

}  // namespace ventarol::update
