/*
 * Decodes UTF-8 one sequence at a time and builds validation and replacement on that single step.
 * A step reports a length of at least 1, valid or not, so the loops that add it to their position
 * come to an end. Cutting text to a byte limit needs no decoding and looks only at continuation
 * bits.
 */
#include "base/utf8.hpp"

#include <algorithm>

#include "base/ascii.hpp"

namespace ventarol::base {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace

Utf8Step decode_utf8_step(std::string_view bytes, std::size_t pos) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(pos);
    if (lead < 0x80)
        return {.valid = true, .scalar = lead, .length = 1};
    std::size_t length = 0;
    char32_t scalar = 0;
    // The range the second byte must fall in; the later ones are always 0x80-0xBF.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        scalar = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        scalar = lead & 0x0Fu;
        if (lead == 0xE0)
            lower = 0xA0;  // no overlong forms
        if (lead == 0xED)
            upper = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        scalar = lead & 0x07u;
        if (lead == 0xF0)
            lower = 0x90;  // no overlong forms
        if (lead == 0xF4)
            upper = 0x8F;  // nothing above U+10FFFF
    } else {
        return {.valid = false, .scalar = 0, .length = 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (pos + i >= bytes.size())
            return {.valid = false, .scalar = 0, .length = i};
        const unsigned char byte = at(pos + i);
        const unsigned char low = i == 1 ? lower : 0x80;
        const unsigned char high = i == 1 ? upper : 0xBF;
        // The offending byte is left out of the length, so it is decoded afresh as a possible
        // lead: E2 82 41 gives length 2, and 41 then stands as 'A'.
        if (byte < low || byte > high)
            return {.valid = false, .scalar = 0, .length = i};
        // Six payload bits are added per continuation byte: E2 82 AC runs 0x2, 0x82, 0x20AC.
        scalar = (scalar << 6) | (byte & 0x3Fu);
    }
    return {.valid = true, .scalar = scalar, .length = length};
}

bool is_valid_utf8(std::string_view bytes) {
    // Most texts are ASCII; that check is one cheap pass.
    if (is_ascii(bytes))
        return true;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Step step = decode_utf8_step(bytes, pos);
        if (!step.valid)
            return false;
        pos += step.length;
    }
    return true;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
    // Returning early here also guarantees that text[max_bytes] exists in the loop below.
    if (text.size() <= max_bytes) {
        return text;
    }
    // Back off while the byte after the cut continues a sequence (10xxxxxx).
    while (max_bytes > 0 && (static_cast<unsigned char>(text[max_bytes]) & 0xC0) == 0x80) {
        // With 61 E2 82 AC and a limit of 3, the cut moves back from AC over 82 to the lead E2 and
        // leaves one byte.
        --max_bytes;
    }
    return text.substr(0, max_bytes);
}

std::string replace_invalid_utf8(std::string_view bytes) {
    std::string output;
    // A replacement is three bytes and may stand for one, so the output can outgrow this reserve
    // and reallocate.
    output.reserve(bytes.size() + 8);
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Step step = decode_utf8_step(bytes, pos);
        if (step.valid)
            output.append(bytes.substr(pos, step.length));
        else
            output += kReplacementCharacter;
        pos += step.length;
    }
    return output;
}

}  // namespace ventarol::base
