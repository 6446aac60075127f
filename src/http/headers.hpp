#pragma once

// Request and response header lists.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ventarol::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Header names compare without regard to ASCII case.
bool same_header_name(std::string_view a, std::string_view b);

// `headers`, plus `name: value` unless they already carry a header of that name.
Headers with_default_header(Headers headers, std::string_view name, std::string_view value);

}  // namespace ventarol::http
