#include "base/url_host.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/ascii.hpp"
#include "base/url_percent.hpp"

namespace ventarol::base {

namespace {

constexpr std::string_view kInvalidIpv4 = "invalid IPv4 address";
constexpr std::string_view kInvalidIpv6 = "invalid IPv6 address";
constexpr std::string_view kInvalidDomainCharacter = "invalid domain character";
constexpr std::string_view kInvalidHostCharacter = "invalid host character";

// https://url.spec.whatwg.org/#forbidden-host-code-point
bool is_forbidden_host_code_point(unsigned char c) {
    switch (c) {
        case 0x00:
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

// https://url.spec.whatwg.org/#forbidden-domain-code-point
bool is_forbidden_domain_code_point(unsigned char c) {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Strictly splits `input` on '.'; every piece views into `input`.
std::vector<std::string_view> split_on_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = input.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, dot - start));
        start = dot + 1;
    }
}

// Values above 2^32 fail every IPv4 check alike, so numbers saturate just above that.
constexpr std::uint64_t kIpv4NumberCap = std::uint64_t{1} << 33;

// https://url.spec.whatwg.org/#ipv4-number-parser (the validation-error flag is not needed).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    // 1. An empty part is no number.
    if (input.empty())
        return std::nullopt;
    // 2-5. A "0x" or "0X" prefix means hexadecimal, a leading zero octal.
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    // 6. Nothing left after the prefix is zero.
    if (input.empty())
        return 0;
    // 7-9. Every remaining code point must be a digit of the radix.
    std::uint64_t output = 0;
    for (const char c : input) {
        unsigned digit = 0;
        if (radix == 16 && is_ascii_hex_digit(c)) {
            digit = *ascii_hex_value(c);
        } else if (is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix) {
            digit = static_cast<unsigned>(c - '0');
        } else {
            return std::nullopt;
        }
        output = std::min(output * radix + digit, kIpv4NumberCap);
    }
    return output;
}

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input) {
    // 1-2. Only the last part counts; a trailing empty part is dropped unless it is the
    // only one.
    if (input.ends_with('.')) {
        if (input.size() == 1)
            return false;
        input.remove_suffix(1);
    }
    const std::size_t dot = input.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
    // 3-4. The last part is all decimal digits...
    if (!last.empty() && std::ranges::all_of(last, is_ascii_digit))
        return true;
    // 5. ...or any other IPv4 number (hex, octal).
    return parse_ipv4_number(last).has_value();
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
Result<std::string> parse_opaque_host(std::string_view input) {
    // 1. Forbidden host code points fail.
    if (std::ranges::any_of(input, [](char c) {
            return is_forbidden_host_code_point(static_cast<unsigned char>(c));
        })) {
        return fail(kInvalidHostCharacter);
    }
    // 2-3. Everything else is kept, controls and non-ASCII percent-encoded.
    std::string output;
    output.reserve(input.size());
    percent_encode_append(output, input, PercentEncodeSet::c0_control);
    return output;
}

}  // namespace

// https://url.spec.whatwg.org/#concept-ipv4-parser
Result<std::uint32_t> parse_ipv4(std::string_view input) {
    // 1. Split on '.'.
    auto parts = split_on_dots(input);
    // 2. One trailing empty part is allowed and dropped.
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    // 3. At most four parts.
    if (parts.size() > 4)
        return fail(kInvalidIpv4);
    // 4-5. Each part is an IPv4 number.
    std::vector<std::uint64_t> numbers;
    numbers.reserve(parts.size());
    for (const std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number)
            return fail(kInvalidIpv4);
        numbers.push_back(*number);
    }
    // 6-7. All but the last number must fit in a byte.
    if (std::any_of(numbers.begin(), numbers.end() - 1, [](std::uint64_t n) { return n > 255; })) {
        return fail(kInvalidIpv4);
    }
    // 8. The last number fills the bytes the others left over.
    const unsigned free_bytes = 5 - static_cast<unsigned>(numbers.size());
    if (numbers.back() >= (std::uint64_t{1} << (8 * free_bytes))) {
        return fail(kInvalidIpv4);
    }
    // 9-13. Combine: the leading numbers are the high bytes, the last one the rest.
    std::uint64_t ipv4 = numbers.back();
    for (std::size_t counter = 0; counter + 1 < numbers.size(); ++counter) {
        ipv4 += numbers[counter] << (8 * (3 - counter));
    }
    return static_cast<std::uint32_t>(ipv4);
}

// https://url.spec.whatwg.org/#concept-ipv6-parser
Result<Ipv6Address> parse_ipv6(std::string_view input) {
    const auto invalid = [] { return fail(kInvalidIpv6); };
    // 1-4. All pieces zero; no compression seen yet.
    Ipv6Address address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    const auto c = [&]() -> int {
        return pointer < input.size() ? static_cast<unsigned char>(input[pointer]) : -1;
    };
    const auto remaining_starts_with = [&](char ch) {
        return pointer + 1 < input.size() && input[pointer + 1] == ch;
    };
    // 5. A leading ':' must be "::", which compresses from the start.
    if (c() == ':') {
        if (!remaining_starts_with(':'))
            return invalid();
        pointer += 2;
        ++piece_index;
        compress = piece_index;
    }
    // 6. One piece per round.
    while (c() != -1) {
        // 6.1. No room for another piece.
        if (piece_index == 8)
            return invalid();
        // 6.2. "::" marks the compressed run; only one is allowed.
        if (c() == ':') {
            if (compress)
                return invalid();
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        // 6.3-6.4. Up to four hex digits.
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && c() != -1 && is_ascii_hex_digit(static_cast<char>(c()))) {
            value = value * 0x10 + *ascii_hex_value(static_cast<char>(c()));
            ++pointer;
            ++length;
        }
        // 6.5. A '.' means the digits began an embedded IPv4 address filling two pieces.
        if (c() == '.') {
            if (length == 0)
                return invalid();
            pointer -= length;
            if (piece_index > 6)
                return invalid();
            int numbers_seen = 0;
            while (c() != -1) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (c() == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return invalid();
                    }
                }
                if (c() == -1 || !is_ascii_digit(static_cast<char>(c())))
                    return invalid();
                while (c() != -1 && is_ascii_digit(static_cast<char>(c()))) {
                    const auto number = static_cast<unsigned>(c() - '0');
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return invalid();  // no leading zeros
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255)
                        return invalid();
                    ++pointer;
                }
                address[piece_index] =
                    static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4)
                    ++piece_index;
            }
            if (numbers_seen != 4)
                return invalid();
            break;
        }
        // 6.6. A ':' separates pieces but cannot end the address.
        if (c() == ':') {
            ++pointer;
            if (c() == -1)
                return invalid();
        } else if (c() != -1) {
            // 6.7. Anything else is not part of an address.
            return invalid();
        }
        // 6.8-6.9. Store the piece.
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    // 7. Move the pieces after the compression to the end.
    if (compress) {
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        // 8. Without compression all eight pieces must be given.
        return invalid();
    }
    // 9.
    return address;
}

// https://url.spec.whatwg.org/#concept-ipv4-serializer
std::string serialize_ipv4(std::uint32_t address) {
    std::string output;
    for (int shift = 24; shift >= 0; shift -= 8) {
        output += std::to_string((address >> shift) & 0xFF);
        if (shift != 0)
            output += '.';
    }
    return output;
}

// https://url.spec.whatwg.org/#concept-ipv6-serializer
std::string serialize_ipv6(const Ipv6Address& address) {
    // 2. Compress the first longest run of zero pieces, if it is longer than one.
    std::optional<std::size_t> compress;
    std::size_t longest = 1;
    for (std::size_t i = 0; i < address.size();) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < address.size() && address[end] == 0)
            ++end;
        if (end - i > longest) {
            longest = end - i;
            compress = i;
        }
        i = end;
    }
    // 3-4. Write the pieces in lower-case hex, skipping the compressed run.
    std::string output;
    bool ignore0 = false;
    for (std::size_t piece_index = 0; piece_index < address.size(); ++piece_index) {
        if (ignore0 && address[piece_index] == 0)
            continue;
        ignore0 = false;
        if (compress == piece_index) {
            output += piece_index == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        const unsigned piece = address[piece_index];
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (piece >> shift) & 0xF;
            if (leading && digit == 0 && shift != 0)
                continue;
            leading = false;
            output += kLowerHexDigits[digit];
        }
        if (piece_index != 7)
            output += ':';
    }
    return output;
}

// https://url.spec.whatwg.org/#concept-host-parser
Result<std::string> parse_host(std::string_view input, bool is_opaque) {
    // 1. A bracketed host is an IPv6 address.
    if (input.starts_with('[')) {
        if (!input.ends_with(']'))
            return fail(kInvalidIpv6);
        VENTAROL_TRY(address, parse_ipv6(input.substr(1, input.size() - 2)));
        return "[" + serialize_ipv6(*address) + "]";
    }
    // 2. Hosts of non-special URLs are opaque.
    if (is_opaque)
        return parse_opaque_host(input);
    // 3-4. Percent-decode into the domain (UTF-8; domain_to_ascii rejects malformed bytes).
    // Most hosts hold no '%', and then need no decoded copy.
    const bool has_percent = input.find('%') != std::string_view::npos;
    const std::string decoded = has_percent ? percent_decode(input) : std::string();
    // 5-6. Domain to ASCII.
    auto ascii_domain = domain_to_ascii(has_percent ? std::string_view(decoded) : input);
    if (!ascii_domain)
        return ascii_domain;
    // 7. No forbidden domain code points may remain.
    if (std::ranges::any_of(*ascii_domain, [](char c) {
            return is_forbidden_domain_code_point(static_cast<unsigned char>(c));
        })) {
        return fail(kInvalidDomainCharacter);
    }
    // 8. A domain ending in a number must be an IPv4 address.
    if (ends_in_a_number(*ascii_domain)) {
        VENTAROL_TRY(ipv4, parse_ipv4(*ascii_domain));
        return serialize_ipv4(*ipv4);
    }
    // 9.
    return ascii_domain;
}

}  // namespace ventarol::base
