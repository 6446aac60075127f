#pragma once

// RFC 3339 date-time with offset ("2024-05-01T12:00:00Z", "2024-05-01T09:00:00.5-03:00").

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace ventarol::base {

struct OffsetDateTime {
    std::int32_t year = 0;
    std::uint8_t month = 1;  // 1..12
    std::uint8_t day = 1;    // 1..31
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint32_t nanosecond = 0;
    std::int32_t offset_seconds = 0;  // east of UTC

    // RFC 3339 text; "Z" for a zero offset, fraction only when non-zero.
    std::string to_string() const;

    friend bool operator==(const OffsetDateTime&, const OffsetDateTime&) = default;
};

// Error texts: "the '{}' component could not be parsed", "a character literal was not valid",
// "unexpected trailing characters; the end of input was expected", "{} was not in range";
// components: year, month, day, hour, minute, second, subsecond, offset hour, offset minute,
// separator.
Result<OffsetDateTime> parse_rfc3339(std::string_view text);

}  // namespace ventarol::base
