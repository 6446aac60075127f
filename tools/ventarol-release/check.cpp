// ventarol-release check: the program's update check against the given endpoints.

#include "update/check.hpp"

#include <iostream>

#include "arguments.hpp"
#include "base/async/task.hpp"
#include "base/async/thread_pool.hpp"
#include "client.hpp"
#include "http/block_on.hpp"
#include "http/io_loop.hpp"
#include "subcommands.hpp"

namespace ventarol::release_tool {

namespace {

constexpr std::string_view kUsage =
    R"(usage: ventarol-release check --endpoint URL [--endpoint URL]... [--current-version V]
                              [--os NAME] [--arch NAME] [--installer KIND]
                              [--allow-downgrades] [--ca-file FILE]

Asks the endpoints in turn as the program does and prints null (no update) or the available
update as JSON. Defaults: this build's version, OS, architecture and installer kind. It neither
downloads nor verifies the package: preflight does. Exit status: 0 done, 1 the check failed
(its text on standard error), 2 bad usage.
)";

// Giving "endpoint" as repeatable lets one command name several, while listing it as required too
// makes a command with none bad usage, unless help was asked for.
const OptionSpec kOptions{
    .single = {"current-version", "os", "arch", "installer", "ca-file"},
    .repeatable = {"endpoint"},
    .flags = {"allow-downgrades"},
    .required = {"endpoint"},
};

}  // namespace

// The two setup steps carry an exit status as their error, with its text already written, so those
// are returned without printing.
int run_check(std::span<const std::string_view> args) {
    auto parsed = read_arguments(args, kOptions, kUsage);
    if (!parsed) {
        return parsed.error();
    }
    auto ready = client_updater(*parsed, kUsage, "");
    if (!ready) {
        return ready.error();
    }

    // The loop is built on the pool, so the pool is declared first and destroyed last.
    base::async::ThreadPool pool{1};
    http::IoLoop loop{pool};
    auto result = http::block_on(loop, update::check_for_update(*ready, loop));
    if (!result) {
        return fail(result.error());
    }
    // Two layers are unwrapped: the outer result says the check ran, the inner one whether it
    // found an update. Finding none prints null and still exits 0.
    std::cout << (*result ? describe(**result).dump(2) : "null") << '\n';
    return kExitOk;
}

}  // namespace ventarol::release_tool
