#include "settings/packaged_content.hpp"

#include <array>

#include "base/brotli_decode.hpp"
#include "settings/start_page_data.hpp"

namespace ventarol::settings {

namespace {

constexpr std::string_view kStartPagePath = "/index.html";
constexpr std::string_view kIndexName = "index.html";
constexpr std::string_view kHtmlSuffix = ".html";

// Table keys begin with "/"; request paths may or may not.
std::string table_key(std::string_view path) {
    std::string key;
    if (!path.starts_with('/')) {
        key += '/';
    }
    key += path;
    return key;
}

std::string_view mime_type_for(std::string_view key) {
    return key.ends_with(kHtmlSuffix) ? "text/html" : "application/octet-stream";
}

}  // namespace

PackagedContent PackagedContent::make() {
    return PackagedContent{Table{{std::string{kStartPagePath}, std::span{start_page_brotli}}}};
}

std::optional<std::string> PackagedContent::resolve(std::string_view request_path) const {
    std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
    if (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    if (path.empty()) {
        path = kIndexName;
    }

    const std::array candidates{
        table_key(path),
        table_key(path) + std::string{kHtmlSuffix},
        table_key(path) + "/" + std::string{kIndexName},
        table_key(kIndexName),
    };
    for (const std::string& key : candidates) {
        if (entries_.contains(key)) {
            return key;
        }
    }
    return std::nullopt;
}

std::optional<Asset> PackagedContent::serve(std::string_view request_path) const {
    const std::optional<std::string> key = resolve(request_path);
    if (!key) {
        return std::nullopt;
    }
    // The stored bytes were compressed by the build, so they decompress unless the build is
    // broken; then the asset is missing, and the program goes on.
    base::Result<std::vector<std::uint8_t>> bytes =
        base::brotli_decompress(entries_.find(*key)->second);
    if (!bytes) {
        return std::nullopt;
    }
    return Asset{std::string{mime_type_for(*key)}, std::move(*bytes)};
}

}  // namespace ventarol::settings
