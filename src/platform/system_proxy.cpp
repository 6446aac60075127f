/*
 * Parses two text lists of a proxy configuration: one that names proxies, by scheme or for all,
 * and one that names hosts to reach directly. proxy_from_list and bypasses both cut their text
 * with entries(), which returns views into the caller's string, so these are valid only while that
 * string lives. bypasses compares host names through the wildcard matcher matches().
 */
#include "platform/system_proxy.hpp"

#include <vector>

#include "base/ascii.hpp"

namespace ventarol::platform {

namespace {

std::vector<std::string_view> entries(std::string_view list) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = list.find_first_of("; \t\r\n", start);
        const std::size_t stop = end == std::string_view::npos ? list.size() : end;
        // Neighbouring separators enclose nothing and add no entry: "a; b" yields "a" and "b".
        if (stop > start) {
            out.push_back(list.substr(start, stop - start));
        }
        start = stop + 1;
    }
    return out;
}

// Wildcard match with "*" and "?", by the usual backtracking over the last star.
bool matches(std::string_view pattern, std::string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || base::to_ascii_lower(pattern[p]) ==
                                                            base::to_ascii_lower(text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_text = t;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last star takes one more character and matching resumes behind it:
            // for "*bc" on "abbc" the star grows to "a", then "ab", and "bc" fits the rest.
            p = star + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    // The text is used up; stars left over can match nothing, but other remaining pattern
    // characters mean no match.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

std::optional<std::string> proxy_from_list(std::string_view list, std::string_view scheme) {
    std::optional<std::string_view> for_scheme;
    std::optional<std::string_view> for_all;
    for (const std::string_view entry : entries(list)) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            if (!for_all) {
                for_all = entry;
            }
        } else if (!for_scheme &&
                   base::equals_ignoring_ascii_case(entry.substr(0, equals), scheme)) {
            for_scheme = entry.substr(equals + 1);
        }
    }
    const std::optional<std::string_view> chosen = for_scheme ? for_scheme : for_all;
    // An entry such as "http=" is chosen with an empty value and gives nullopt, even when a
    // general entry exists.
    if (!chosen || chosen->empty()) {
        return std::nullopt;
    }
    // An entry may carry its own scheme ("http://host:port"); the proxy is spoken to in HTTP.
    return chosen->find("://") == std::string_view::npos ? "http://" + std::string(*chosen)
                                                         : std::string(*chosen);
}

bool bypasses(std::string_view bypass_list, std::string_view host) {
    for (const std::string_view entry : entries(bypass_list)) {
        if (base::equals_ignoring_ascii_case(entry, "<local>")
                ? host.find('.') == std::string_view::npos
                : matches(entry, host)) {
            return true;
        }
    }
    return false;
}

}  // namespace ventarol::platform
