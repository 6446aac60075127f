// Response bodies in, through the update check's pure steps: the JSON document, the release
// manifest, the update rule and the platform choice. Must never crash; the document reader must
// take exactly the bodies the JSON library takes (within the nesting bound) and read the same
// document from them, and the raw manifest must be the value a plain JSON parse gives; a decoded
// version must read back the same from its version text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "test_support/document_kinds.hpp"
#include "update/manifest.hpp"
#include "update/platform_choice.hpp"
#include "update/update_rule.hpp"

using namespace ventarol;

namespace {

// How deep arrays and objects nest in `value` (a scalar: 0).
std::size_t nesting(const update::ManifestDocument& value) {
    std::size_t deepest = 0;
    if (value.is_structured()) {
        for (const auto& element : value) {
            deepest = std::max(deepest, nesting(element));
        }
        ++deepest;
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body{reinterpret_cast<const char*>(data), size};
    auto document = update::parse_manifest_document(body);
    // The library's own reader, which with the member list keeps repeated names too.
    const auto expected = update::ManifestDocument::parse(body, nullptr, false);
    const bool library_takes =
        !expected.is_discarded() && nesting(expected) <= update::kMaxManifestNesting;
    if (document.has_value() != library_takes) {
        __builtin_trap();
    }
    if (!document) {
        return 0;
    }
    if (test_support::with_kinds(*document) != test_support::with_kinds(expected)) {
        __builtin_trap();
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
