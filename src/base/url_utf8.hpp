#pragma once

// UTF-8 checks for the URL parser, whose input is a string of Unicode scalar values.

#include <string>
#include <string_view>

namespace ventarol::base {

bool is_valid_utf8(std::string_view bytes);

// UTF-8 decoding with replacement: every maximal ill-formed subsequence becomes U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace ventarol::base
