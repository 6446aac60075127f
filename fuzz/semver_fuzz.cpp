// Parses arbitrary text as a version; an accepted version must survive writing and re-reading,
// and its ordering must agree with equality.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/semver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using ventarol::base::Version;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto version = Version::parse(text);
    if (!version) {
        if (version.error().text.empty()) {
            std::abort();
        }
        return 0;
    }
    const std::string written = version->to_string();
    if (written != text) {
        std::abort();  // the grammar has a single spelling for every version
    }
    const auto again = Version::parse(written);
    if (!again || *again != *version || (*again <=> *version) != 0) {
        std::abort();
    }
    return 0;
}
