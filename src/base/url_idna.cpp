#include <idn2.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "base/ascii.hpp"
#include "base/url_host.hpp"
#include "base/utf8.hpp"

namespace ventarol::base {

namespace {

constexpr std::string_view kInvalidDomainName = "invalid international domain name";

struct Idn2Free {
    void operator()(char* p) const { idn2_free(p); }
};
using Idn2String = std::unique_ptr<char, Idn2Free>;

bool starts_with_xn(std::string_view label) {
    return label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
           label[2] == '-' && label[3] == '-';
}

// UTS #46 ToASCII of a UTF-8 text through libidn2; nullopt on failure, with libidn2's code.
std::optional<std::string> idn2_to_ascii(const std::string& input, int* rc) {
    char* output = nullptr;
    *rc = idn2_to_ascii_8z(input.c_str(), &output, IDN2_NONTRANSITIONAL);
    const Idn2String result(output);
    if (*rc != IDN2_OK || result == nullptr)
        return std::nullopt;
    return std::string(result.get());
}

// libidn2 applies the hyphen and DNS length rules of IDNA2008 that UTS #46 leaves off
// for URLs (CheckHyphens and VerifyDnsLength false).
bool is_hyphen_or_length_error(int rc) {
    return rc == IDN2_2HYPHEN || rc == IDN2_HYPHEN_STARTEND || rc == IDN2_TOO_BIG_LABEL ||
           rc == IDN2_TOO_BIG_DOMAIN;
}

// The label separators of UTS #46: '.' and the three dots that map to it.
constexpr std::array<std::string_view, 4> kLabelSeparators = {".", "\xE3\x80\x82", "\xEF\xBC\x8E",
                                                              "\xEF\xBD\xA1"};

// Splits at the next label separator: the label, and the rest after the separator (nullopt
// after the last label).
std::pair<std::string_view, std::optional<std::string_view>> next_label(std::string_view s) {
    std::size_t best = std::string_view::npos;
    std::size_t length = 0;
    for (const std::string_view separator : kLabelSeparators) {
        const std::size_t at = s.find(separator);
        if (at < best) {
            best = at;
            length = separator.size();
        }
    }
    if (best == std::string_view::npos)
        return {s, std::nullopt};
    return {s.substr(0, best), s.substr(best + length)};
}

// The domain label by label, so that the hyphen and length rules are not applied: ASCII
// labels are only lower-cased, others (and Punycode labels, which must decode to valid
// labels) go through libidn2 alone.
Result<std::string> labels_to_ascii(std::string_view domain) {
    std::string output;
    std::optional<std::string_view> rest = domain;
    while (rest) {
        const auto [label, after] = next_label(*rest);
        if (is_ascii(label) && !starts_with_xn(label)) {
            output += to_ascii_lower(label);
        } else {
            int rc = IDN2_OK;
            const auto ascii = idn2_to_ascii(std::string(label), &rc);
            if (!ascii)
                return fail(kInvalidDomainName);
            output += *ascii;
        }
        if (after)
            output += '.';
        rest = after;
    }
    return output;
}

}  // namespace

// https://url.spec.whatwg.org/#concept-domain-to-ascii
Result<std::string> domain_to_ascii(std::string_view domain) {
    // An ASCII domain only needs lower-casing: UTS #46 maps nothing else in it.
    if (is_ascii(domain))
        return to_ascii_lower(domain);
    // Malformed UTF-8 would decode to U+FFFD, which UTS #46 disallows; a NUL would end the
    // text early for libidn2 and is a forbidden domain code point anyway.
    if (!is_valid_utf8(domain) || domain.find('\0') != std::string_view::npos) {
        return fail(kInvalidDomainName);
    }
    // 1. UTS #46 ToASCII, non-transitional.
    int rc = IDN2_OK;
    auto result = idn2_to_ascii(std::string(domain), &rc);
    if (!result && is_hyphen_or_length_error(rc)) {
        auto by_labels = labels_to_ascii(domain);
        if (!by_labels)
            return by_labels;
        result = std::move(*by_labels);
    }
    // 2-3. A failure or an empty result is an invalid domain.
    if (!result || result->empty())
        return fail(kInvalidDomainName);
    // 4.
    return std::move(*result);
}

}  // namespace ventarol::base
