// Two properties: any bytes survive encoding and decoding; any text that decodes is the one
// canonical encoding of what it decodes to.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "base/base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ventarol::base;
    const std::span<const std::uint8_t> bytes(data, size);

    const auto round_trip = base64_decode(base64_encode(bytes));
    if (!round_trip || !std::ranges::equal(*round_trip, bytes)) {
        std::abort();
    }

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = base64_decode(text);
    if (decoded && base64_encode(*decoded) != text) {
        std::abort();
    }
    if (!decoded && decoded.error().text.empty()) {
        std::abort();
    }
    return 0;
}
