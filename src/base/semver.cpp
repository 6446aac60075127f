/*
 * Parses, prints and orders semantic versions. Version::parse drives a Reader over the text: three
 * numbers joined by dots, then an optional pre-release list and an optional build list, with
 * whatever is left over reported as an error. A Position travels with each step so that the error
 * text can name the part being read. Ordering compares the three numbers first, then the
 * pre-release lists, then the build lists, and both lists share the same identifier rules.
 * Identifiers stay as text throughout, so their digits have no size limit and print back exactly
 * as written.
 */
#include "base/semver.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "base/ascii.hpp"

namespace ventarol::base {

namespace {

// The part of the version text being read, as the error texts name it.
enum class Position { major, minor, patch, pre, build };

std::string_view name_of(Position position) {
    switch (position) {
        case Position::major:
            return "major version number";
        case Position::minor:
            return "minor version number";
        case Position::patch:
            return "patch version number";
        case Position::pre:
            return "pre-release identifier";
        case Position::build:
            return "build metadata";
    }
    return {};
}

constexpr std::string_view kEmptyText = "empty string, expected a semver version";

// A character as the error texts show it: printable ASCII in single quotes, anything else as the
// escaped byte value.
std::string quoted(char c) {
    // The unsigned cast keeps bytes from 0x80 up positive, so they fail the printable test and
    // their shifted value is a valid index.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
        return std::string{'\'', c, '\''};
    }
    return std::string{'\'', '\\', 'x', kLowerHexDigits[byte >> 4], kLowerHexDigits[byte & 0xF],
                       '\''};
}

std::string unexpected_end(Position p) {
    return "unexpected end of input while parsing " + std::string(name_of(p));
}
std::string unexpected_char_in(char c, Position p) {
    return "unexpected character " + quoted(c) + " while parsing " + std::string(name_of(p));
}
std::string unexpected_char_after(char c, Position p) {
    return "unexpected character " + quoted(c) + " after " + std::string(name_of(p));
}
std::string leading_zero(Position p) {
    return "invalid leading zero in " + std::string(name_of(p));
}
std::string too_large(Position p) {
    return "value of " + std::string(name_of(p)) + " is too large to be represented";
}
std::string empty_segment(Position p) {
    return "empty identifier segment in " + std::string(name_of(p));
}

bool is_identifier_char(char c) {
    return is_ascii_alphanumeric(c) || c == '-';
}

bool is_numeric(std::string_view identifier) {
    // all_of is true for an empty range, so emptiness is ruled out separately.
    return !identifier.empty() && std::ranges::all_of(identifier, is_ascii_digit);
}

// Reads the text left to right; every step consumes what it accepts.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }
    // Requires at_end() to be false; each caller checks that first.
    char peek() const { return text_[pos_]; }
    void skip() { ++pos_; }

    Result<std::uint64_t> number(Position p) {
        if (at_end()) {
            return fail(unexpected_end(p));
        }
        if (!is_ascii_digit(peek())) {
            return fail(unexpected_char_in(peek(), p));
        }
        const std::size_t start = pos_;
        std::uint64_t value = 0;
        // Overflow is only noted, and the digits are read to the end, so that a long number
        // starting with 0 is reported for its leading zero rather than its size.
        bool overflow = false;
        while (!at_end() && is_ascii_digit(peek())) {
            const auto digit = static_cast<std::uint64_t>(peek() - '0');
            // Tests whether value * 10 + digit would exceed the maximum, without computing it.
            // With value 1844674407370955161, digit 5 gives exactly UINT64_MAX and passes, while
            // digit 6 lowers the limit to 1844674407370955160 and is flagged.
            if (value > (UINT64_MAX - digit) / 10) {
                overflow = true;
            }
            value = value * 10 + digit;
            skip();
        }
        // A lone 0 is a valid number; 01 and 00 are not.
        if (text_[start] == '0' && pos_ - start > 1) {
            return fail(leading_zero(p));
        }
        if (overflow) {
            return fail(too_large(p));
        }
        return value;
    }

    // Two positions are needed because the errors look in different directions: "1" ends while
    // parsing the minor number, whereas "1x" has an unexpected character after the major number.
    Result<void> dot(Position after, Position next) {
        if (at_end()) {
            return fail(unexpected_end(next));
        }
        if (peek() != '.') {
            return fail(unexpected_char_after(peek(), after));
        }
        skip();
        return {};
    }

    // Dot-separated identifiers up to the first character that cannot belong to them.
    Result<std::vector<std::string>> identifiers(Position p) {
        std::vector<std::string> out;
        while (true) {
            const std::size_t start = pos_;
            while (!at_end() && is_identifier_char(peek())) {
                skip();
            }
            const std::string_view identifier = text_.substr(start, pos_ - start);
            // Nothing was collected. At the end, a dot or a plus the segment itself is missing, as
            // in "1.0.0-" or "1.0.0-a..b"; another character, as in "1.0.0-$", is reported as
            // unexpected.
            if (identifier.empty()) {
                if (!at_end() && peek() != '.' && peek() != '+') {
                    return fail(unexpected_char_in(peek(), p));
                }
                return fail(empty_segment(p));
            }
            // Applies to pre-release identifiers alone: "-01" is rejected, but "+01" is kept as
            // build metadata, and "-0a" passes because it is not numeric.
            if (p == Position::pre && is_numeric(identifier) && identifier.size() > 1 &&
                identifier.front() == '0') {
                return fail(leading_zero(p));
            }
            out.emplace_back(identifier);
            // The stopping character is left unread for parse to judge. A dot, by contrast,
            // commits to another identifier, so "a." fails on the next round as an empty segment.
            if (at_end() || peek() != '.') {
                return out;
            }
            skip();
        }
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Numeric identifiers compare by value and sort below alphanumeric ones, which compare in ASCII
// order. Equal values written differently (build metadata allows leading zeros) fall back to the
// text, so that only equal identifiers compare equal.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    const bool a_numeric = is_numeric(a);
    const bool b_numeric = is_numeric(b);
    if (a_numeric && b_numeric) {
        // Drops leading zeros: "007" becomes "7", and "000" becomes an empty view, which sorts
        // below every other value.
        const auto significant = [](std::string_view s) {
            const auto first = s.find_first_not_of('0');
            return first == std::string_view::npos ? std::string_view{} : s.substr(first);
        };
        const std::string_view sa = significant(a);
        const std::string_view sb = significant(b);
        // Without leading zeros, more digits means a larger value, and at equal length text order
        // is numeric order. So 9 sorts below 10 with no conversion that could overflow.
        if (auto c = sa.size() <=> sb.size(); c != 0) {
            return c;
        }
        if (auto c = sa <=> sb; c != 0) {
            return c;
        }
        // Reached for equal values only: "07" sorts below "7", and the result agrees with
        // operator==, which compares the text.
        return a <=> b;
    }
    if (a_numeric != b_numeric) {
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    // Digits inside a mixed identifier have no numeric meaning here, so "rc10" sorts below "rc2".
    return a <=> b;
}

// Identifier by identifier; when one list is a prefix of the other, the shorter sorts first.
std::strong_ordering compare_identifiers(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (auto c = compare_identifier(a[i], b[i]); c != 0) {
            return c;
        }
    }
    // All shared positions are equal, so length decides: alpha sorts below alpha.1.
    return a.size() <=> b.size();
}

std::string joined(const std::vector<std::string>& identifiers) {
    std::string out;
    for (const auto& identifier : identifiers) {
        // Non-empty output stands for "not the first identifier", which holds because the parser
        // never stores an empty one.
        if (!out.empty()) {
            out += '.';
        }
        out += identifier;
    }
    return out;
}

}  // namespace

Result<Version> Version::parse(std::string_view text) {
    if (text.empty()) {
        return fail(kEmptyText);
    }
    Reader in(text);
    Version v;

    VENTAROL_TRY(major, in.number(Position::major));
    v.major = *major;
    VENTAROL_TRY_VOID(in.dot(Position::major, Position::minor));
    VENTAROL_TRY(minor, in.number(Position::minor));
    v.minor = *minor;
    VENTAROL_TRY_VOID(in.dot(Position::minor, Position::patch));
    VENTAROL_TRY(patch, in.number(Position::patch));
    v.patch = *patch;

    // Remembers the last part read, so that the final check can say what the stray character
    // follows.
    Position last = Position::patch;
    // Pre-release must be tried before build: in "1.0.0+a-b" the hyphen comes after the plus and
    // is part of the build identifier.
    if (!in.at_end() && in.peek() == '-') {
        in.skip();
        VENTAROL_TRY(pre, in.identifiers(Position::pre));
        v.pre = std::move(*pre);
        last = Position::pre;
    }
    if (!in.at_end() && in.peek() == '+') {
        in.skip();
        VENTAROL_TRY(build, in.identifiers(Position::build));
        v.build = std::move(*build);
        last = Position::build;
    }
    if (!in.at_end()) {
        return fail(unexpected_char_after(in.peek(), last));
    }
    return v;
}

std::string Version::to_string() const {
    std::string out =
        std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
    if (!pre.empty()) {
        out += '-' + joined(pre);
    }
    if (!build.empty()) {
        out += '+' + joined(build);
    }
    return out;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
    if (auto c = a.major <=> b.major; c != 0) {
        return c;
    }
    if (auto c = a.minor <=> b.minor; c != 0) {
        return c;
    }
    if (auto c = a.patch <=> b.patch; c != 0) {
        return c;
    }
    // A release sorts above every pre-release of the same numbers.
    if (a.pre.empty() != b.pre.empty()) {
        // Decided before the lists are compared, since compare_identifiers would put the empty
        // list first and rank 1.0.0 below 1.0.0-rc.
        return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    if (auto c = compare_identifiers(a.pre, b.pre); c != 0) {
        return c;
    }
    // Build metadata: none sorts below any (an empty list is a prefix of every list).
    return compare_identifiers(a.build, b.build);
}

std::string_view without_leading_v(std::string_view text) {
    // Strips every leading lowercase v, so "vv1.2.3" gives "1.2.3", while "V1.2.3" is returned
    // unchanged. Text made up only of v gives an empty view. The result points into the caller's
    // text and must not outlive it.
    const std::size_t first = text.find_first_not_of('v');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

}  // namespace ventarol::base
