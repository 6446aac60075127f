#pragma once

// ASCII character classes and case folding. They look at the byte only, never at the locale,
// so protocol text (URLs, header names, version strings) reads the same everywhere.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace ventarol::base {

constexpr std::string_view kUpperHexDigits = "0123456789ABCDEF";
constexpr std::string_view kLowerHexDigits = "0123456789abcdef";

// A char argument converts to int, so these serve chars and the URL parser's code points (-1 at
// the end of input) alike, and can be passed to algorithms by name.
constexpr bool is_ascii_digit(int c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_ascii_upper(int c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool is_ascii_lower(int c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool is_ascii_alpha(int c) {
    return is_ascii_upper(c) || is_ascii_lower(c);
}
constexpr bool is_ascii_alphanumeric(int c) {
    return is_ascii_alpha(c) || is_ascii_digit(c);
}
constexpr bool is_ascii_hex_digit(int c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether every byte of `text` is ASCII.
constexpr bool is_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The value of a hex digit of either case, nullopt for any other character.
constexpr std::optional<unsigned> ascii_hex_value(char c) {
    if (is_ascii_digit(c))
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

constexpr char to_ascii_lower(char c) {
    return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
inline std::string to_ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = to_ascii_lower(c);
    return out;
}

constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](char x, char y) { return to_ascii_lower(x) == to_ascii_lower(y); });
}

}  // namespace ventarol::base
