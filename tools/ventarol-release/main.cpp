// ventarol-release: the publisher's tool. Subcommands check, verify, manifest and preflight run
// the client's own update check, download, signature check and manifest decoder.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "arguments.hpp"
#include "platform/console.hpp"
#include "subcommands.hpp"

namespace ventarol::release_tool {

namespace {

constexpr std::string_view kUsage = R"(usage: ventarol-release <command> [options]

commands:
  check     ask update endpoints for a release, exactly as the program does
  verify    check a package's signature, exactly as the program does
  manifest  write a release manifest that the program accepts
  preflight check, download and verify a release exactly as the program does

Run 'ventarol-release <command> --help' for the options of a command.
)";

}  // namespace

// Returns the status so that a caller can report and leave in one statement.
int usage_error(std::string_view problem, std::string_view usage) {
    std::cerr << "ventarol-release: " << problem << "\n\n" << usage;
    return kExitUsage;
}

// The error side holds an exit status, not a failure as such: help goes to standard output and
// yields 0, a usage problem goes to standard error and yields 2. Callers return it without
// printing more.
std::expected<Arguments, int> read_arguments(std::span<const std::string_view> args,
                                             const OptionSpec& spec, std::string_view usage) {
    auto parsed = Arguments::parse(args, spec);
    if (!parsed) {
        return std::unexpected(usage_error(parsed.error().text, usage));
    }
    if (parsed->help()) {
        std::cout << usage;
        return std::unexpected(kExitOk);
    }
    return std::move(*parsed);
}

std::filesystem::path path_argument(const std::string& path) {
    // Going through u8string marks the bytes as UTF-8; on Windows a path made from a plain string
    // would be read in the ANSI code page.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

base::Result<std::string> read_file(const std::string& path) {
    // Binary mode keeps line ends and Ctrl-Z bytes as they are on Windows.
    std::ifstream in(path_argument(path), std::ios::binary);
    if (!in) {
        return base::fail("cannot read " + path + ": " + std::strerror(errno));
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return base::fail("cannot read " + path + ": " + std::strerror(errno));
    }
    return bytes;
}

}  // namespace ventarol::release_tool

int main(int argc, char** argv) {
    using namespace ventarol::release_tool;
    // Comes before any output, so that the texts below are written with their line ends unchanged.
    ventarol::platform::use_binary_standard_streams();
    const std::vector<std::string> arguments = ventarol::platform::program_arguments(argc, argv);
    // These views, and the span taken from them, point into arguments, which must therefore live
    // until the subcommand returns.
    const std::vector<std::string_view> args(arguments.begin(), arguments.end());
    if (args.empty()) {
        return usage_error("no command given", kUsage);
    }
    const std::string_view command = args.front();
    // Valid because the empty case has returned above; a command given alone leaves an empty span.
    const std::span<const std::string_view> rest{args.begin() + 1, args.end()};
    if (command == "check") {
        return run_check(rest);
    }
    if (command == "verify") {
        return run_verify(rest);
    }
    if (command == "manifest") {
        return run_manifest(rest);
    }
    if (command == "preflight") {
        return run_preflight(rest);
    }
    // Help that was asked for goes to standard output with status 0, whereas a missing or unknown
    // command prints the same text to standard error with status 2.
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return kExitOk;
    }
    return usage_error("unknown command '" + std::string{command} + "'", kUsage);
}
