/*
 * Selects one URL and signature pair from a decoded manifest. A manifest without a platform table
 * supplies its own pair; otherwise the table is searched by the override or by the keys built from
 * the platform identity. A failed search names the keys that were tried.
 */
#include "update/platform_choice.hpp"

#include <nlohmann/json.hpp>

namespace ventarol::update {

namespace {

std::string target_not_found_text(std::string_view key) {
    return "the platform `" + std::string{key} +
           "` was not found in the response `platforms` object";
}

// The keys as a bracketed list of quoted texts: ["windows-x86_64-nsis", "windows-x86_64"].
std::string no_fallback_found_text(const std::vector<std::string>& keys) {
    std::string list = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) {
            list += ", ";
        }
        // Dumping through JSON adds the quotes and escapes. The replace handler matters because
        // the default one throws on invalid UTF-8, which would turn an error message into an
        // exception.
        list +=
            nlohmann::json(keys[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    list += "]";
    return "None of the fallback platforms `" + list +
           "` were found in the response `platforms` object";
}

}  // namespace

std::vector<std::string> fallback_platform_keys(const PlatformIdentity& platform) {
    std::vector<std::string> keys;
    const std::string os_arch = platform.os_name + "-" + platform.arch;
    // The more specific key goes first because the first match wins. An unknown installer on linux
    // and x86_64 yields just "linux-x86_64".
    if (platform.installer_known()) {
        keys.push_back(os_arch + "-" + platform.installer_kind);
    }
    keys.push_back(os_arch);
    return keys;
}

base::Result<PlatformEntry> choose_platform(const ReleaseManifest& manifest,
                                            const PlatformIdentity& platform,
                                            const std::optional<std::string>& target_override) {
    // Tested before the override, which therefore has no effect on the flat form.
    if (!manifest.platforms) {
        // The decoder refuses a flat form without both members.
        return PlatformEntry{*manifest.url, *manifest.signature};
    }
    const PlatformTable& platforms = *manifest.platforms;

    // An override is final: when its key is absent the search fails instead of trying the fallback
    // keys.
    if (target_override) {
        auto it = platforms.find(*target_override);
        if (it == platforms.end()) {
            return base::fail(target_not_found_text(*target_override));
        }
        return it->second;
    }

    const std::vector<std::string> keys = fallback_platform_keys(platform);
    for (const std::string& key : keys) {
        if (auto it = platforms.find(key); it != platforms.end()) {
            return it->second;
        }
    }
    return base::fail(no_fallback_found_text(keys));
}

}  // namespace ventarol::update
