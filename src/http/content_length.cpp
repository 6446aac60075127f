#include "http/content_length.hpp"

#include <algorithm>
#include <limits>

#include "base/ascii.hpp"

namespace ventarol::http {

namespace {

bool is_header_text(char c) {
    return c == '\t' || (c >= 0x20 && c <= 0x7E);
}

}  // namespace

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
    // 1. The value must be text: visible ASCII, spaces and TABs.
    if (!std::ranges::all_of(value, is_header_text)) {
        return std::nullopt;
    }
    // 2. An optional "+" sign, then at least one decimal digit and nothing else.
    if (value.starts_with('+')) {
        value.remove_prefix(1);
    }
    if (value.empty() || !std::ranges::all_of(value, base::is_ascii_digit)) {
        return std::nullopt;
    }
    // 3. The number must fit in 64 bits.
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t total = 0;
    for (const char c : value) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (total > (max - digit) / 10) {
            return std::nullopt;
        }
        total = total * 10 + digit;
    }
    return total;
}

}  // namespace ventarol::http
