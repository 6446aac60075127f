// Response bodies in, through the update check's pure steps: the JSON document, the release
// manifest, the update rule and the platform choice. Must never crash; the raw manifest taken
// from the document must be the value a plain JSON parse of the body gives; a decoded version
// must read back the same from its version text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/manifest.hpp"
#include "update/platform_choice.hpp"
#include "update/update_rule.hpp"

using namespace ventarol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body{reinterpret_cast<const char*>(data), size};
    auto document = update::parse_manifest_document(body);
    if (!document) {
        return 0;
    }
    // dump() tells the number kinds apart, which == does not (1 == 1.0).
    if (update::raw_manifest(*document).dump() != nlohmann::json::parse(body).dump()) {
        __builtin_trap();
    }
    auto manifest = update::decode_manifest(*document);
    if (!manifest) {
        return manifest.error().text.empty() ? 1 : 0;
    }

    const std::string text = manifest->version.to_string();
    auto reread = base::Version::parse(text);
    if (!reread || *reread != manifest->version) {
        __builtin_trap();
    }

    const base::Version current = base::Version::parse("1.0.3").value();
    const update::PlatformIdentity platforms[] = {{"windows", "x86_64", "nsis"},
                                                  {"linux", "x86_64", "unknown"}};
    const std::optional<std::string> targets[] = {std::nullopt, std::string{"windows-x86_64"}};
    for (const bool allow_downgrades : {false, true}) {
        if (!update::is_update(manifest->version, current, allow_downgrades)) {
            continue;
        }
        for (const auto& platform : platforms) {
            for (const auto& target : targets) {
                auto entry = update::choose_platform(*manifest, platform, target);
                if (entry && entry->url.href().empty()) {
                    __builtin_trap();
                }
            }
        }
    }
    return 0;
}
