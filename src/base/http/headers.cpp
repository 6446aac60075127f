/*
 * Compares header names without regard to case and adds a header only where none of that name
 * exists.
 */
#include "base/http/headers.hpp"

#include <algorithm>
#include <cctype>

namespace ventarol::http {

bool same_header_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        // std::tolower is undefined for negative values other than EOF, hence the casts.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

Headers with_default_header(Headers headers, std::string_view name, std::string_view value) {
    const bool present = std::ranges::any_of(
        headers, [name](const auto& header) { return same_header_name(header.first, name); });
    // A header already present wins, even with an empty value.
    if (!present) {
        headers.emplace_back(name, value);
    }
    return headers;
}

}  // namespace ventarol::http
