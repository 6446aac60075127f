// ventarol-release check: the program's update check against the given endpoints.

#include "update/check.hpp"

#include <iostream>

#include "arguments.hpp"
#include "base/async/task.hpp"
#include "base/async/thread_pool.hpp"
#include "base/http/io_loop.hpp"
#include "settings/build_config.hpp"
#include "subcommands.hpp"

namespace ventarol::release_tool {

namespace {

constexpr std::string_view kUsage =
    R"(usage: ventarol-release check --endpoint URL [--endpoint URL]... [--current-version V]
                              [--os NAME] [--arch NAME] [--installer KIND]
                              [--allow-downgrades] [--ca-file FILE]

Asks the endpoints in turn as the program does and prints null (no update) or the available
update as JSON. Defaults: this build's version, OS, architecture and installer kind. Exit
status: 0 done, 1 the check failed (its text on standard error), 2 bad usage.
)";

const OptionSpec kOptions{
    .single = {"current-version", "os", "arch", "installer", "ca-file"},
    .repeatable = {"endpoint"},
    .flags = {"allow-downgrades"},
    .required = {"endpoint"},
};

nlohmann::ordered_json describe(const update::AvailableUpdate& update) {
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

}  // namespace

int run_check(std::span<const std::string_view> args) {
    auto parsed = read_arguments(args, kOptions, kUsage);
    if (!parsed) {
        return parsed.error();
    }
    auto current = base::Version::parse(
        parsed->value("current-version").value_or(std::string{settings::build_config::version}));
    if (!current) {
        return usage_error("--current-version: " + current.error().text, kUsage);
    }

    // The updater settings as the program carries them, read by the program's own reader.
    nlohmann::ordered_json settings = {{"endpoints", parsed->values("endpoint")},
                                       {"pubkey", ""},
                                       {"allowDowngrades", parsed->flag("allow-downgrades")}};
    auto config = update::UpdaterConfig::from_json(settings);
    if (!config) {
        return fail(config.error());
    }

    const update::PlatformIdentity build = update::PlatformIdentity::of_build();
    update::Updater updater;
    updater.app_name = std::string{settings::build_config::product_name};
    updater.current_version = std::move(*current);
    updater.config = std::move(*config);
    updater.platform = {parsed->value("os").value_or(build.os_name),
                        parsed->value("arch").value_or(build.arch),
                        parsed->value("installer").value_or(build.installer_kind)};
    updater.ca_file = parsed->value("ca-file");
    auto ready = update::make_updater(std::move(updater));
    if (!ready) {
        return fail(ready.error());
    }

    async::ThreadPool pool{1};
    http::IoLoop loop{pool};
    auto result = async::block_on(update::check_for_update(*ready, loop));
    if (!result) {
        return fail(result.error());
    }
    std::cout << (*result ? describe(**result).dump(2) : "null") << '\n';
    return kExitOk;
}

}  // namespace ventarol::release_tool
