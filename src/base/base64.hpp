#pragma once

// Standard Base64 (RFC 4648 alphabet with '+' and '/', '=' padding), canonical input only.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace ventarol::base {

// Error texts: "Invalid symbol {}, offset {}.", "Invalid last symbol {}, offset {}.",
// "Invalid input length: {}", "Invalid padding" (symbol as its byte value in decimal,
// zero-based offset, length in characters).
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace ventarol::base
