// Parses arbitrary text as an RFC 3339 date-time; an accepted one must read back unchanged from
// the text it writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/rfc3339.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using ventarol::base::parse_rfc3339;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = parse_rfc3339(text);
    if (!parsed) {
        if (parsed.error().text.empty()) {
            std::abort();
        }
        return 0;
    }
    if (parsed->month < 1 || parsed->month > 12 || parsed->day < 1 || parsed->day > 31 ||
        parsed->hour > 23 || parsed->minute > 59 || parsed->second > 59 ||
        parsed->nanosecond > 999'999'999) {
        std::abort();
    }
    const auto again = parse_rfc3339(parsed->to_string());
    if (!again || *again != *parsed) {
        std::abort();
    }
    return 0;
}
