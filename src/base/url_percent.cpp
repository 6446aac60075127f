/*
 * Decides which bytes must be escaped in a given part of a URL, and converts text to and from
 * "%XX" form. The set predicates build on one another and are evaluated for every byte value at
 * compile time into one table of bit masks. Encoding consults that table byte by byte, while
 * decoding ignores the sets and unescapes whatever is well formed.
 */
#include "base/url_percent.hpp"

#include <array>
#include <cstdint>

#include "base/ascii.hpp"

namespace ventarol::base {

namespace {

// https://url.spec.whatwg.org/#percent-encoded-bytes
// One bit per set; every set is written out in full so each row reads like its definition.
constexpr std::uint8_t bit(PercentEncodeSet set) {
    // The mask is one byte, so it has room for the eight enumerators 0 to 7; path, for instance,
    // is 1 << 4 = 16. A ninth set would be cast to 0 and match nothing unless the table's element
    // type grew.
    return static_cast<std::uint8_t>(1U << static_cast<unsigned>(set));
}

constexpr bool is_c0_control_set(unsigned c) {
    // Everything above 0x7E counts, so DEL and the bytes of multi-byte UTF-8 sequences are escaped
    // in each set built on this one.
    return c <= 0x1F || c > 0x7E;
}

constexpr bool is_fragment_set(unsigned c) {
    return is_c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}

constexpr bool is_query_set(unsigned c) {
    return is_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}

constexpr bool is_special_query_set(unsigned c) {
    return is_query_set(c) || c == '\'';
}

constexpr bool is_path_set(unsigned c) {
    return is_query_set(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
}

constexpr bool is_userinfo_set(unsigned c) {
    return is_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
           (c >= '[' && c <= '^') || c == '|';
}

constexpr bool is_component_set(unsigned c) {
    // '$' to '&' takes in '%', which no other set holds: "%20" becomes "%2520" here but passes
    // through the others unchanged.
    return is_userinfo_set(c) || (c >= '$' && c <= '&') || c == '+' || c == ',';
}

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned c = 0; c < 256; ++c) {
        std::uint8_t bits = 0;
        if (is_c0_control_set(c))
            bits |= bit(PercentEncodeSet::c0_control);
        if (is_fragment_set(c))
            bits |= bit(PercentEncodeSet::fragment);
        if (is_query_set(c))
            bits |= bit(PercentEncodeSet::query);
        if (is_special_query_set(c))
            bits |= bit(PercentEncodeSet::special_query);
        if (is_path_set(c))
            bits |= bit(PercentEncodeSet::path);
        if (is_userinfo_set(c))
            bits |= bit(PercentEncodeSet::userinfo);
        if (is_component_set(c))
            bits |= bit(PercentEncodeSet::component);
        if (is_c0_control_set(c) || c == '+')
            bits |= bit(PercentEncodeSet::c0_control_and_plus);
        table[c] = bits;
    }
    return table;
}

constexpr auto kSets = make_table();

}  // namespace

bool in_percent_encode_set(unsigned char byte, PercentEncodeSet set) {
    return (kSets[byte] & bit(set)) != 0;
}

void percent_encode_append(std::string& out, std::string_view bytes, PercentEncodeSet set) {
    for (const char ch : bytes) {
        // A plain char may be negative, which would break the table index and the shift.
        const auto byte = static_cast<unsigned char>(ch);
        if (in_percent_encode_set(byte, set)) {
            out += '%';
            out += kUpperHexDigits[byte >> 4];
            out += kUpperHexDigits[byte & 0xF];
        } else {
            out += ch;
        }
    }
}

// https://url.spec.whatwg.org/#percent-decode
std::string percent_decode(std::string_view input) {
    std::string output;
    output.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // 1. A '%' followed by two hex digits becomes the byte they spell.
        if (input[i] == '%' && i + 2 < input.size()) {
            const auto high = ascii_hex_value(input[i + 1]);
            const auto low = ascii_hex_value(input[i + 2]);
            if (high && low) {
                // For "%4a" this is 4 * 16 + 10 = 74, 'J'. The output is not scanned again, so
                // "%2541" yields "%41".
                output += static_cast<char>(*high * 16 + *low);
                i += 2;
                continue;
            }
        }
        // 2. Any other byte, a lone '%' included, is kept as it is.
        output += input[i];
    }
    return output;
}

}  // namespace ventarol::base
