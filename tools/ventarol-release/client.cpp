/*
 * Builds the updater that a subcommand runs from its parsed options, and turns the outcome into
 * JSON or an error text. client_updater reads the version, then the settings, then the platform,
 * and has make_updater complete the result. It stops at the first problem, with the text already
 * written and the exit status as its error.
 */
#include "client.hpp"

#include <iostream>

#include "settings/build_config.hpp"
#include "subcommands.hpp"

namespace ventarol::release_tool {

std::expected<update::Updater, int> client_updater(const Arguments& args, std::string_view usage,
                                                   std::string pubkey_base64) {
    auto current = base::Version::parse(
        args.value("current-version").value_or(std::string{settings::build_config::kVersion}));
    if (!current) {
        // A malformed version counts as bad usage, with status 2; the later failures go through
        // fail() and give 1.
        return std::unexpected(usage_error("--current-version: " + current.error().text, usage));
    }

    // The updater settings as the program carries them, read by the program's own reader.
    const nlohmann::ordered_json settings = {
        {"endpoints", args.values("endpoint")},
        {"pubkey", std::move(pubkey_base64)},
        {"allowDowngrades", args.flag("allow-downgrades")},
        {"requireSignedVersion", args.flag("require-signed-version")}};
    auto config = update::UpdaterConfig::from_json(settings);
    if (!config) {
        return std::unexpected(fail(config.error()));
    }

    const update::PlatformIdentity build = update::PlatformIdentity::of_build();
    update::Updater updater;
    updater.app_name = std::string{settings::build_config::kProductName};
    updater.current_version = std::move(*current);
    updater.config = std::move(*config);
    // Each part falls back on its own: with only --os given, architecture and installer kind
    // remain those of this build.
    updater.platform = {args.value("os").value_or(build.os_name),
                        args.value("arch").value_or(build.arch),
                        args.value("installer").value_or(build.installer_kind)};
    updater.ca_file = args.value("ca-file");
    auto ready = update::make_updater(std::move(updater));
    if (!ready) {
        return std::unexpected(fail(ready.error()));
    }
    // The dereferenced result is an lvalue, so without the move the updater would be copied.
    return std::move(*ready);
}

nlohmann::ordered_json describe(const update::AvailableUpdate& update) {
    // A missing date or body is written as null, so the keys are the same for every update.
    return {
        {"version", update.version},
        {"currentVersion", update.currentVersion},
        {"date", update.date ? nlohmann::ordered_json(update.date->to_string()) : nullptr},
        {"body", update.body ? nlohmann::ordered_json(*update.body) : nullptr},
        {"url", update.download_url.href()},
        {"signature", update.signature},
    };
}

int fail(const base::Error& error) {
    std::cerr << error.text << '\n';
    return kExitFailure;
}

}  // namespace ventarol::release_tool
