// Resolves arbitrary request paths against the packaged-content table and against a table of
// several entries. Nothing may crash; a resolved path is always a key of its table, and a
// table that holds the start page resolves every path.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "settings/packaged_content.hpp"

namespace {

using ventarol::settings::PackagedContent;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

PackagedContent several_entries() {
    static constexpr std::array<std::uint8_t, 1> none{};
    return PackagedContent{PackagedContent::Table{
        {"/a", none}, {"/a.html", none}, {"/a/index.html", none}, {"/b/index.html", none}}};
}

void check(const PackagedContent& content, std::string_view path, bool has_start_page) {
    const std::optional<std::string> key = content.resolve(path);
    if (key) {
        require(content.entries().contains(*key));
    }
    require(key.has_value() || !has_start_page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    check(PackagedContent::make(), path, true);
    check(several_entries(), path, false);
    return 0;
}
