// ventarol-release preflight: a client's whole update road with the program's own code, up to
// the installer hand-off: the check, the download into memory with the program's bound, and
// the signature check against the given public key.

#include <fstream>
#include <iostream>

#include "arguments.hpp"
#include "base/async/task.hpp"
#include "base/async/thread_pool.hpp"
#include "base/base64.hpp"
#include "client.hpp"
#include "http/block_on.hpp"
#include "http/io_loop.hpp"
#include "subcommands.hpp"
#include "update/check.hpp"
#include "update/download.hpp"

namespace ventarol::release_tool {

namespace {

constexpr std::string_view kUsage =
    R"(usage: ventarol-release preflight --endpoint URL --pubkey FILE [--current-version V]
                                  [--os NAME] [--arch NAME] [--installer KIND]
                                  [--allow-downgrades] [--require-signed-version]
                                  [--ca-file FILE] [--out FILE]

Runs what a client does when it installs an update, short of starting the installer: asks the
endpoint as the program does, downloads the announced package into memory (within the program's
1 GiB bound) and checks its signature against FILE, the minisign public-key file the program is
built with. Prints null when nothing is newer, else the update as JSON with the package's size
in bytes; --out also writes the verified package to a file. Run it against the staging endpoint
before a release is announced. Defaults: this build's version, OS, architecture and installer
kind. Exit status: 0 done, 1 a client would fail (the text its page receives on standard
error), 2 bad usage.
)";

// Unlike in check, the endpoint is a single option here, so giving it twice is bad usage.
const OptionSpec kOptions{
    .single = {"endpoint", "pubkey", "current-version", "os", "arch", "installer", "ca-file",
               "out"},
    .repeatable = {},
    .flags = {"allow-downgrades", "require-signed-version"},
    .required = {"endpoint", "pubkey"},
};

// Neither the open nor the write is tested on its own: a stream that failed stays failed, so the
// one test at the end covers them both. An existing file is truncated at the open, so a failure
// can leave it empty or partly written.
base::Result<void> write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path_argument(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what the stream still buffers and marks the stream on failure, so a disk
    // that fills up at the last bytes is noticed only if the test comes after it.
    out.close();
    if (!out) {
        return base::fail("cannot write " + path);
    }
    return {};
}

}  // namespace

// Standard output gets its JSON only after the last step that can fail, so a run that ends with
// status 1 prints no update there.
int run_preflight(std::span<const std::string_view> args) {
    auto parsed = read_arguments(args, kOptions, kUsage);
    if (!parsed) {
        return parsed.error();
    }
    // The program carries the key as the Base64 of the whole file.
    auto key_file = read_file(*parsed->value("pubkey"));
    if (!key_file) {
        return fail(key_file.error());
    }
    auto ready = client_updater(
        *parsed, kUsage,
        base::base64_encode(std::vector<std::uint8_t>(key_file->begin(), key_file->end())));
    if (!ready) {
        return ready.error();
    }

    base::async::ThreadPool pool{1};
    http::IoLoop loop{pool};
    auto found = http::block_on(loop, update::check_for_update(*ready, loop));
    if (!found) {
        return fail(found.error());
    }
    // With nothing newer the run ends before the download, so a file named by --out is neither
    // created nor changed.
    if (!*found) {
        std::cout << "null\n";
        return kExitOk;
    }
    // This refers into the result held by found, which has to stay alive and unmoved until the
    // JSON is printed.
    const update::AvailableUpdate& update = **found;

    // The install command's own download and signature check.
    const update::UpdaterConfig& config = update.installer.config;
    // The key and the signed-version rule are taken from the configuration the update carries, not
    // from the command's options again.
    auto package =
        http::block_on(loop, update::download_verified_package(loop, update, config.pubkey,
                                                               config.require_signed_version));
    if (!package) {
        return fail(package.error());
    }

    // The bytes come from the package that passed the signature check; a refused one has already
    // ended the run, so it never reaches the file.
    if (auto out = parsed->value("out")) {
        if (auto written = write_file(*out, package->span()); !written) {
            return fail(written.error());
        }
    }
    auto described = describe(update);
    described["size"] = package->size();
    std::cout << described.dump(2) << '\n';
    return kExitOk;
}

}  // namespace ventarol::release_tool
