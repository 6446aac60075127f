/*
 * Validates UTF-8 text and repairs it by substituting U+FFFD. Both operations walk the bytes with
 * one helper that measures the sequence at a position. Validation stops at the first ill-formed
 * sequence, while repair writes a replacement and resumes after the bad prefix.
 */
#include "base/url_utf8.hpp"

#include <algorithm>
#include <cstddef>

namespace ventarol::base {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `pos`, or 0 when it is ill-formed; `*maximal` is
// set to the length of the ill-formed prefix that one U+FFFD stands for (Unicode table 3-7).
std::size_t sequence_length(std::string_view s, std::size_t pos, std::size_t* maximal) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = at(pos);
    *maximal = 1;
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // These bounds apply to the second byte only: 0xE0 and 0xF0 raise the lower one to shut out
    // overlong forms, and 0xF4 drops the upper one to stay within U+10FFFF.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            lower = 0xA0;
        if (lead == 0xED)
            upper = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            lower = 0x90;
        if (lead == 0xF4)
            upper = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // Text that ends mid-sequence is ill-formed too; `*maximal` already counts the bytes
        // accepted so far, so F0 9F at the end gives 2.
        if (pos + i >= s.size())
            return 0;
        const unsigned char byte = at(pos + i);
        const unsigned char low = i == 1 ? lower : 0x80;
        const unsigned char high = i == 1 ? upper : 0xBF;
        if (byte < low || byte > high)
            return 0;
        *maximal = i + 1;
    }
    return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    // Most URLs are ASCII; that check is one cheap pass.
    if (std::ranges::all_of(bytes, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return true;
    }
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t maximal = 0;
        const std::size_t length = sequence_length(bytes, pos, &maximal);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

std::string replace_invalid_utf8(std::string_view bytes) {
    std::string output;
    output.reserve(bytes.size() + 8);
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t maximal = 0;
        const std::size_t length = sequence_length(bytes, pos, &maximal);
        if (length == 0) {
            output += kReplacementCharacter;
            // `length` is 0 here, so stepping by it would loop forever. ED A0 80 fails at its
            // second byte with `maximal` 1, and the two stray continuation bytes then fail alone,
            // giving three replacements.
            pos += maximal;
        } else {
            output.append(bytes.substr(pos, length));
            pos += length;
        }
    }
    return output;
}

}  // namespace ventarol::base
