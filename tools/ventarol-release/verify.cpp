// ventarol-release verify: the program's signature check of a package.

#include <iostream>

#include "arguments.hpp"
#include "base/base64.hpp"
#include "subcommands.hpp"
#include "update/signature.hpp"

namespace ventarol::release_tool {

namespace {

constexpr std::string_view kUsage =
    R"(usage: ventarol-release verify --package FILE (--signature TEXT | --signature-file FILE.sig)
                               --pubkey TEXT --version V [--require-signed-version]

Checks the package's signature as the program does. --signature is the Base64 text that a
release manifest carries; --signature-file the .sig file that minisign writes. --pubkey is the
Base64 of the public-key file, as the program's settings carry it. Prints nothing on success.
Exit status: 0 valid, 1 refused (the reason on standard error), 2 bad usage.
)";

const OptionSpec kOptions{
    .single = {"package", "signature", "signature-file", "pubkey", "version"},
    .repeatable = {},
    .flags = {"require-signed-version"},
    .required = {"package", "pubkey", "version"},
};

int fail(const base::Error& error) {
    std::cerr << error.text << '\n';
    return kExitFailure;
}

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace

int run_verify(std::span<const std::string_view> args) {
    auto parsed = read_arguments(args, kOptions, kUsage);
    if (!parsed) {
        return parsed.error();
    }
    if (parsed->has("signature") == parsed->has("signature-file")) {
        return usage_error("give either --signature or --signature-file", kUsage);
    }

    auto package = read_file(*parsed->value("package"));
    if (!package) {
        return fail(package.error());
    }
    std::string signature;
    if (auto file = parsed->value("signature-file")) {
        auto contents = read_file(*file);
        if (!contents) {
            return fail(contents.error());
        }
        signature = base::base64_encode(bytes_of(*contents));
    } else {
        signature = *parsed->value("signature");
    }

    const auto bytes = bytes_of(*package);
    auto verified =
        update::verify_signature(bytes, signature, *parsed->value("pubkey"),
                                 *parsed->value("version"), parsed->flag("require-signed-version"));
    if (!verified) {
        return fail(verified.error());
    }
    return kExitOk;
}

}  // namespace ventarol::release_tool
