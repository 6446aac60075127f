/*
 * Converts between bytes and Base64 text, with one alphabet serving both directions. Decoding
 * sends the groups before the last through a plain loop that accepts no padding, and leaves the
 * last group, with its padding and spare bits, to a stricter helper. The first error ends decoding
 * and the bytes gathered so far are dropped. Encoding pads its output, so the decoder accepts what
 * the encoder writes.
 */
#include "base/base64.hpp"

#include <array>
#include <cstddef>
#include <optional>

namespace ventarol::base {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
// Symbol values run from 0 to 63, so 0xFF can't be mistaken for one.
constexpr std::uint8_t kNoSymbol = 0xFF;

// Indexed by the unsigned byte: 'A' gives 0 and '/' gives 63. The padding sign isn't in the
// alphabet, so it maps to kNoSymbol.
constexpr std::array<std::uint8_t, 256> kDecodeTable = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(kNoSymbol);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}();

std::string invalid_symbol(char symbol, std::size_t offset) {
    return "Invalid symbol " + std::to_string(static_cast<unsigned char>(symbol)) + ", offset " +
           std::to_string(offset) + ".";
}

std::string invalid_last_symbol(char symbol, std::size_t offset) {
    return "Invalid last symbol " + std::to_string(static_cast<unsigned char>(symbol)) +
           ", offset " + std::to_string(offset) + ".";
}

std::string invalid_length(std::size_t length) {
    return "Invalid input length: " + std::to_string(length);
}

constexpr std::string_view kInvalidPadding = "Invalid padding";

// Appends the bytes of one complete group of four symbols.
void append_quad(std::uint32_t bits, std::vector<std::uint8_t>& out) {
    // The casts keep the low eight bits of each shift. "TWFu" has the values 19, 22, 5 and 46,
    // which make 0x4D616E and come out as 4D, 61, 6E.
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    out.push_back(static_cast<std::uint8_t>(bits >> 8));
    out.push_back(static_cast<std::uint8_t>(bits));
}

// The last group (one to four characters) is where padding may appear: '=' only in its third or
// fourth place, nothing but '=' after the first '=', and symbols plus padding making four. The
// bits that the last symbol carries beyond the decoded bytes must be zero, so that every byte
// string has exactly one accepted text.
std::optional<Error> decode_last_group(std::string_view text, std::size_t start,
                                       std::vector<std::uint8_t>& out) {
    std::uint32_t bits = 0;
    std::size_t symbols = 0;
    std::size_t padding = 0;
    std::size_t first_pad = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (c == kPad) {
            // Two symbols are the least that can hold a byte, so padding can't start earlier.
            if (i - start < 2) {
                return Error{invalid_symbol(c, i)};
            }
            if (padding == 0) {
                first_pad = i;
            }
            ++padding;
            continue;
        }
        if (padding > 0) {
            // Data after padding: the first '=' was not padding after all.
            return Error{invalid_symbol(kPad, first_pad)};
        }
        const std::uint8_t value = kDecodeTable[static_cast<unsigned char>(c)];
        if (value == kNoSymbol) {
            return Error{invalid_symbol(c, i)};
        }
        bits = (bits << 6) | value;
        ++symbols;
    }
    // A lone symbol carries six bits, less than a byte. "TWFuT" ends up here and reports the
    // length of the whole text, 5.
    if (symbols == 1) {
        return Error{invalid_length(text.size())};
    }
    // Catches missing padding: "TQ" counts two and "TQ=" three.
    if ((symbols + padding) % 4 != 0) {
        return Error{std::string(kInvalidPadding)};
    }
    // Padding needs two symbols before it, so no symbols means the text was empty, which decodes
    // to no bytes.
    if (symbols == 0) {
        return std::nullopt;
    }
    // Two symbols give one byte and four spare bits, three give two bytes and two spare bits, four
    // give three bytes and none.
    const std::size_t byte_count = symbols * 6 / 8;
    const std::size_t spare_bits = symbols * 6 - byte_count * 8;
    // "TQ==" gives 0x4D0, whose low four bits are zero, and decodes to 4D. "TR==" gives 0x4D1 and
    // is refused, naming 'R' at offset 1.
    if ((bits & ((1U << spare_bits) - 1U)) != 0) {
        const std::size_t last = start + symbols - 1;
        return Error{invalid_last_symbol(text[last], last)};
    }
    bits >>= spare_bits;
    // Writes the highest byte first; testing before the decrement stops the unsigned index at zero
    // without wrapping.
    for (std::size_t i = byte_count; i-- > 0;) {
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    return std::nullopt;
}

}  // namespace

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 3);

    // Every group but the last must be four alphabet symbols; '=' there is a symbol out of place.
    const std::size_t last_group = text.empty() ? 0 : (text.size() - 1) / 4 * 4;
    // Eight characters put last_group at 4, so a final group that is full is still left to the
    // helper.
    for (std::size_t group = 0; group < last_group; group += 4) {
        std::uint32_t bits = 0;
        for (std::size_t i = group; i < group + 4; ++i) {
            const std::uint8_t value = kDecodeTable[static_cast<unsigned char>(text[i])];
            if (value == kNoSymbol) {
                return fail(invalid_symbol(text[i], i));
            }
            bits = (bits << 6) | value;
        }
        append_quad(bits, out);
    }
    if (auto error = decode_last_group(text, last_group, out)) {
        return std::unexpected(std::move(*error));
    }
    return out;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Each started group of three bytes takes four characters: four bytes need eight.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Adding to i avoids subtracting from the size, which would wrap for fewer than three bytes.
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t bits =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[(bits >> 18) & 63];
        out += kAlphabet[(bits >> 12) & 63];
        out += kAlphabet[(bits >> 6) & 63];
        out += kAlphabet[bits & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        // Eight bits fill two symbols, with four zero bits at the end: 4D becomes "TQ==".
        const std::uint32_t bits = std::uint32_t{bytes[i]} << 16;
        out += kAlphabet[(bits >> 18) & 63];
        out += kAlphabet[(bits >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        // Sixteen bits fill three symbols, and the two zero bits left over are what the decoder
        // checks for: 4D 61 becomes "TWE=".
        const std::uint32_t bits =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        out += kAlphabet[(bits >> 18) & 63];
        out += kAlphabet[(bits >> 12) & 63];
        out += kAlphabet[(bits >> 6) & 63];
        out += kPad;
    }
    return out;
}

}  // namespace ventarol::base
