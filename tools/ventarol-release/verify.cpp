// ventarol-release verify: the program's signature check of a package.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "arguments.hpp"
#include "base/base64.hpp"
#include "subcommands.hpp"
#include "update/manifest.hpp"
#include "update/package_buffer.hpp"
#include "update/signature.hpp"

namespace ventarol::release_tool {

namespace {

constexpr std::string_view kUsage =
    R"(usage: ventarol-release verify --package FILE (--signature TEXT | --signature-file FILE.sig)
                               --pubkey TEXT --version V [--require-signed-version]

Checks the package's signature as the program does. --signature is the Base64 text that a
release manifest carries; --signature-file the .sig file that minisign writes. --pubkey is the
Base64 of the public-key file, as the program's settings carry it. --version is read as the
program reads a manifest's version (leading 'v's dropped, a semantic version), and the package
is held within the program's 1 GiB bound. Prints nothing on success. Exit status: 0 valid,
1 refused (the reason on standard error), 2 bad usage.
)";

// Neither signature option is in required, since either will do; run_verify checks that exactly
// one is given.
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

// Converting char to an unsigned byte keeps the bit pattern, so a char of -1 becomes 255 and
// binary content survives.
std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// The file, read piece by piece into the buffer the program downloads into, with its bound.
base::Result<update::PackageBuffer> read_package(const std::string& path) {
    std::ifstream in(path_argument(path), std::ios::binary);
    if (!in) {
        return base::fail("cannot read " + path + ": " + std::strerror(errno));
    }
    auto buffer = update::PackageBuffer::make();
    if (!buffer) {
        return std::unexpected(buffer.error());
    }
    // Each read asks for 1 MiB (1 << 20 bytes). A 2.5 MiB file arrives as two full pieces and one
    // of half a MiB; a file of exactly 2 MiB needs a third read that gets 0 bytes.
    std::vector<std::uint8_t> piece(std::size_t{1} << 20);
    while (in) {
        in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        // Only the count actually read is appended, and before the loop tests the stream again.
        // The last short read sets the end and fail bits, so testing first would lose the tail. A
        // refused append stops the reading at once.
        if (auto appended = buffer->append({piece.data(), got}); !appended) {
            return std::unexpected(appended.error());
        }
    }
    // The loop ends on a normal end of file as well as on an error. The fail bit is set in both
    // cases, so only bad() tells a real read error apart.
    if (in.bad()) {
        return base::fail("cannot read " + path);
    }
    // The buffer is moved out of its local result, which avoids copying a package that may be very
    // large.
    return std::move(*buffer);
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

    // The version text a manifest announcing --version gives the signature check.
    auto version = update::read_announced_version(*parsed->value("version"));
    // The version is read before the package, so a malformed one is refused without loading a
    // large file.
    if (!version) {
        return fail(version.error());
    }
    auto package = read_package(*parsed->value("package"));
    if (!package) {
        return fail(package.error());
    }
    std::string signature;
    if (auto file = parsed->value("signature-file")) {
        auto contents = read_file(*file);
        if (!contents) {
            return fail(contents.error());
        }
        // Encoding the .sig file gives the same form that --signature carries, so the check below
        // takes one kind of text whichever option was used.
        signature = base::base64_encode(bytes_of(*contents));
    } else {
        signature = *parsed->value("signature");
    }

    // The version is passed as the parsed value written back to text, so differences in how it was
    // typed that the parser drops do not count as a mismatch.
    auto verified =
        update::verify_signature(package->span(), signature, *parsed->value("pubkey"),
                                 version->to_string(), parsed->flag("require-signed-version"));
    if (!verified) {
        return fail(verified.error());
    }
    return kExitOk;
}

}  // namespace ventarol::release_tool
