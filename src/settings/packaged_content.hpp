#pragma once

// The packaged-content table: request path to stored (brotli-compressed) page bytes.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ventarol::settings {

struct Asset {
    std::string mime_type;            // "text/html"
    std::vector<std::uint8_t> bytes;  // decompressed
};

class PackagedContent {
  public:
    using Table = std::map<std::string, std::span<const std::uint8_t>, std::less<>>;

    explicit PackagedContent(Table entries) : entries_(std::move(entries)) {}

    // The table built into the program: one entry, "/index.html", the start page.
    static PackagedContent make();

    // Resolves a request path (query and fragment cut, one trailing slash dropped, empty
    // means "index.html", then the path, path + ".html", path + "/index.html", "index.html")
    // and returns the decompressed bytes; nullopt when nothing matches.
    std::optional<Asset> serve(std::string_view request_path) const;

    // The table key that a request path resolves to, or nullopt.
    std::optional<std::string> resolve(std::string_view request_path) const;

    const Table& entries() const { return entries_; }

  private:
    Table entries_;
};

}  // namespace ventarol::settings
