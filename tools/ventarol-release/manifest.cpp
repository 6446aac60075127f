// ventarol-release manifest: writes a release manifest and proves, with the program's own
// decoder, that the program accepts it.

#include "update/manifest.hpp"

#include <iostream>
#include <set>

#include "arguments.hpp"
#include "base/base64.hpp"
#include "subcommands.hpp"
#include "update/signature.hpp"

namespace ventarol::release_tool {

namespace {

constexpr std::string_view kUsage =
    R"(usage: ventarol-release manifest --version V --signature-file FILE.sig
                                 (--url URL | --platform KEY=URL [--platform KEY=URL]...)
                                 [--notes TEXT] [--pub-date RFC3339] [--pubkey FILE]

Writes a release manifest to standard output: the flat form with --url, a "platforms" object
with --platform (keys such as windows-x86_64-nsis, windows-x86_64). The signature is the .sig
file that minisign wrote for the package, carried as Base64. The manifest is read back with the
program's own decoder first, and the signature is checked as far as the program can without the
package: it must decode, and a version it was signed for must be the one announced; with
--pubkey (the minisign public-key file the program is built with) it must also be that key's,
with its trusted comment intact. What the program would refuse is refused here, with the text
its page would receive. Exit status: 0 written, 1 refused (the reason on standard error),
2 bad usage.
)";

// Neither url nor platform is in required, because exactly one of the two must be given;
// run_manifest checks that itself.
const OptionSpec kOptions{
    .single = {"version", "signature-file", "url", "notes", "pub-date", "pubkey"},
    .repeatable = {"platform"},
    .flags = {},
    .required = {"version", "signature-file"},
};

using Json = nlohmann::ordered_json;

// "KEY=URL" as a key and a URL text.
base::Result<std::pair<std::string, std::string>> split_platform(std::string_view text) {
    // The split is at the first '=', so a URL may hold more of them: "k=u?a=b" gives the key "k"
    // and the target "u?a=b".
    const auto equals = text.find('=');
    // An empty key ("=u") is refused, but "k=" passes with an empty URL, as only the key is
    // checked here.
    if (equals == std::string_view::npos || equals == 0) {
        return base::fail("--platform needs KEY=URL, got '" + std::string{text} + "'");
    }
    return std::pair{std::string{text.substr(0, equals)}, std::string{text.substr(equals + 1)}};
}

}  // namespace

int run_manifest(std::span<const std::string_view> args) {
    auto parsed = read_arguments(args, kOptions, kUsage);
    if (!parsed) {
        return parsed.error();
    }
    // The two sides are equal when both options are given or neither is. Past this point exactly
    // one is present, so the branch without a url below can rely on at least one platform entry.
    if (parsed->has("url") == parsed->has("platform")) {
        return usage_error("give either --url or --platform", kUsage);
    }

    auto sig = read_file(*parsed->value("signature-file"));
    if (!sig) {
        std::cerr << sig.error().text << '\n';
        return kExitFailure;
    }
    // The file's bytes are encoded whole, with no line end trimmed. This one text goes into the
    // flat form or into each platform entry, and later into the signature check.
    const std::string signature =
        base::base64_encode(std::vector<std::uint8_t>(sig->begin(), sig->end()));

    // The ordered JSON type keeps insertion order, so the output starts with version, then notes
    // and pub_date if given, then the url and signature or the platforms.
    Json manifest = {{"version", *parsed->value("version")}};
    if (auto notes = parsed->value("notes")) {
        manifest["notes"] = *notes;
    }
    if (auto date = parsed->value("pub-date")) {
        manifest["pub_date"] = *date;
    }
    if (auto url = parsed->value("url")) {
        manifest["url"] = *url;
        manifest["signature"] = signature;
    } else {
        Json platforms = Json::object();
        for (const std::string& entry : parsed->values("platform")) {
            auto split = split_platform(entry);
            if (!split) {
                // The signature file has been read by now, so an unreadable one ends the run with
                // status 1 before a malformed platform entry can end it with 2.
                return usage_error(split.error().text, kUsage);
            }
            auto& [key, target] = *split;
            // Without this test the assignment below would silently replace the first URL given
            // for the key with the later one.
            if (platforms.contains(key)) {
                return usage_error("platform '" + key + "' given twice", kUsage);
            }
            platforms[key] = {{"url", target}, {"signature", signature}};
        }
        manifest["platforms"] = std::move(platforms);
    }

    std::string text;
    // The arguments go into the JSON unchecked, and dump throws on invalid UTF-8. Catching it here
    // turns a bad note or URL into an ordinary refusal.
    try {
        text = manifest.dump(2);
    } catch (const nlohmann::json::exception& error) {
        std::cerr << error.what() << '\n';  // a text that is not UTF-8
        return kExitFailure;
    }

    // Read it back as the program will.
    auto document = update::parse_manifest_document(text);
    if (!document) {
        std::cerr << "error decoding response body\n";
        return kExitFailure;
    }
    // Decoding starts from the dumped text, not from the object built above, so what is checked is
    // exactly what gets printed.
    auto decoded = update::decode_manifest(*document);
    if (!decoded) {
        std::cerr << decoded.error().text << '\n';
        return kExitFailure;
    }

    // The signature as the client's check will judge it, for the version it will announce.
    std::optional<std::string> pubkey;
    // Without --pubkey the optional stays empty and the check below runs without a key. With it,
    // the key file is encoded whole, just as the signature file is.
    if (auto key_file = parsed->value("pubkey")) {
        auto key = read_file(*key_file);
        if (!key) {
            std::cerr << key.error().text << '\n';
            return kExitFailure;
        }
        pubkey = base::base64_encode(std::vector<std::uint8_t>(key->begin(), key->end()));
    }
    // The version passed on is the decoded one written back as text, not the raw argument, so the
    // signature is compared with the version as the decoder understood it.
    if (auto checked = update::check_signature_without_package(signature, pubkey,
                                                               decoded->version.to_string(), false);
        !checked) {
        std::cerr << checked.error().text << '\n';
        return kExitFailure;
    }
    // The manifest is printed only after each check has passed, so a refused one leaves nothing on
    // standard output for a redirect to pick up.
    std::cout << text << '\n';
    return kExitOk;
}

}  // namespace ventarol::release_tool
