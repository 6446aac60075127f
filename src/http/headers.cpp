#include "http/headers.hpp"

#include <algorithm>

#include "base/ascii.hpp"

namespace ventarol::http {

bool same_header_name(std::string_view a, std::string_view b) {
    return base::equals_ignoring_ascii_case(a, b);
}

namespace {

std::string_view trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::optional<std::string> find_header(std::string_view lines, std::string_view name) {
    std::optional<std::string> found;
    // Whether the field being read is one named `name`; its value is then in `found`.
    bool in_field = false;
    bool in_match = false;
    while (!lines.empty()) {
        const auto end = lines.find('\n');
        const std::string_view line =
            lines.substr(0, end == std::string_view::npos ? end : end + 1);
        lines.remove_prefix(line.size());
        if (trim(line).empty()) {
            continue;
        }
        if ((line.front() == ' ' || line.front() == '\t') && in_field) {
            if (in_match) {
                *found += ' ';
                *found += trim(line);
            }
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            in_field = true;
            in_match = same_header_name(trim(line.substr(0, colon)), name);
            if (in_match) {
                found = std::string(trim(line.substr(colon + 1)));
            }
        }
    }
    return found;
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
