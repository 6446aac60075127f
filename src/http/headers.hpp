#pragma once

// Request and response header lists.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ventarol::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Header names compare without regard to ASCII case.
bool same_header_name(std::string_view a, std::string_view b);

// The value of the last field named `name` (compared without case) in the header lines of a
// response head, each line as received with its line end: names and values are trimmed of
// blanks, a line that starts with a blank continues the value of the field before it, and a
// line without a colon is skipped.
std::optional<std::string> find_header(std::string_view lines, std::string_view name);

// `headers`, plus `name: value` unless they already carry a header of that name.
Headers with_default_header(Headers headers, std::string_view name, std::string_view value);

}  // namespace ventarol::http
