/*
 * Compares header names and fills in defaults without overriding what the caller set.
 */
#include "http/headers.hpp"

#include <algorithm>

#include "base/ascii.hpp"

namespace ventarol::http {

bool same_header_name(std::string_view a, std::string_view b) {
    return base::equals_ignoring_ascii_case(a, b);
}

Headers with_default_header(Headers headers, std::string_view name, std::string_view value) {
    const bool present = std::ranges::any_of(
        headers, [name](const auto& header) { return same_header_name(header.first, name); });
    // A present header wins even with an empty value: "accept" keeps a default "Accept" out.
    if (!present) {
        headers.emplace_back(name, value);
    }
    return headers;
}

}  // namespace ventarol::http
