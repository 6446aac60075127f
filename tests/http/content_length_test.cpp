/*
 * Feeds parse_content_length() a table of header values and compares each result with the expected
 * number, or with nullopt where the value must be rejected.
 */
#include "http/content_length.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ventarol::http {
namespace {

TEST(ContentLength, CountsOnlyPlainUnsigned64BitNumbers) {
    // 18446744073709551615 is 2^64 - 1; one more must be rejected, not wrap to 0. The last entry
    // gives its length because the NUL would otherwise end the text at "1", a valid number.
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases = {
        {"0", 0},
        {"1234", 1234},
        {"+1234", 1234},
        {"0007", 7},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"++1", std::nullopt},
        {"-1", std::nullopt},
        {"-0", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"1\t2", std::nullopt},
        {"1,2", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"12\x7f", std::nullopt},
        {"\xd9\xa1", std::nullopt},  // an Arabic-Indic digit
        {std::string("1\0", 2), std::nullopt},
    };
    for (const auto& [value, total] : cases) {
        EXPECT_EQ(parse_content_length(value), total) << value;
    }
}

}  // namespace
}  // namespace ventarol::http
