#pragma once

// Semantic versions after Semantic Versioning 2.0.0 (https://semver.org).

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace ventarol::base {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre;    // pre-release identifiers, empty when none
    std::vector<std::string> build;  // build-metadata identifiers, empty when none

    // major.minor.patch, numbers without leading zeros, optional "-pre" and "+build".
    static Result<Version> parse(std::string_view text);

    // The version text: "1.0.3", "1.0.4-rc.1+7".
    std::string to_string() const;

    // Equality over all five parts, build metadata included.
    friend bool operator==(const Version&, const Version&) = default;

    // Precedence as Semantic Versioning orders it; ties broken by build metadata
    // (none sorts below any; otherwise identifier by identifier by the same rules).
    friend std::strong_ordering operator<=>(const Version& a, const Version& b);
};

// `text` without the leading 'v's that version texts are often written with ("v1.2.3").
std::string_view without_leading_v(std::string_view text);

}  // namespace ventarol::base
