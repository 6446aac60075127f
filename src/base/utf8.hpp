#pragma once

// UTF-8 decoding, one sequence at a time, by the well-formedness table of the Unicode standard
// (Table 3-7): no stray continuation bytes, no overlong forms, no surrogates, nothing above
// U+10FFFF. Every check and conversion of UTF-8 text in the program goes through it.

#include <cstddef>
#include <string>
#include <string_view>

namespace ventarol::base {

struct Utf8Step {
    bool valid = false;
    char32_t scalar = 0;  // the decoded scalar value when valid
    // When valid, the length of the sequence; otherwise the length of its maximal subpart (the
    // longest prefix that could start a well-formed sequence, at least 1), which one U+FFFD
    // replaces.
    std::size_t length = 0;
};

// Decodes the sequence that starts at `pos`, which must be within `bytes`.
Utf8Step decode_utf8_step(std::string_view bytes, std::size_t pos);

bool is_valid_utf8(std::string_view bytes);

// The longest prefix of `text` of at most `max_bytes` bytes that splits no UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

// UTF-8 decoding with replacement: every maximal ill-formed subsequence becomes U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace ventarol::base
