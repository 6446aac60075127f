#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ventarol::http {

// The total length a Content-Length value announces: visible ASCII (TAB allowed), an optional
// leading "+", then decimal digits only, within 64 bits unsigned. Anything else announces none.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

}  // namespace ventarol::http
