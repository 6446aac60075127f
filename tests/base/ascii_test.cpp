#include "base/ascii.hpp"

#include <gtest/gtest.h>

namespace ventarol::base {
namespace {

TEST(Ascii, HexDigitsOfEitherCaseAndNothingElse) {
    EXPECT_EQ(ascii_hex_value('0'), 0u);
    EXPECT_EQ(ascii_hex_value('9'), 9u);
    EXPECT_EQ(ascii_hex_value('a'), 10u);
    EXPECT_EQ(ascii_hex_value('F'), 15u);
    for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\xB9'}) {
        EXPECT_FALSE(ascii_hex_value(c).has_value()) << c;
    }
}

TEST(Ascii, CaseFoldingTouchesOnlyAsciiLetters) {
    EXPECT_TRUE(equals_ignoring_ascii_case("Content-Length", "content-LENGTH"));
    EXPECT_FALSE(equals_ignoring_ascii_case("abc", "abcd"));
    EXPECT_FALSE(equals_ignoring_ascii_case("[", "{"));  // 0x5B and 0x7B differ by the case bit
    // Latin-1 'Ä' and 'ä' are one letter in some locales, never here.
    EXPECT_FALSE(equals_ignoring_ascii_case("\xC4", "\xE4"));
    EXPECT_EQ(to_ascii_lower("HeLLo-\xC4@Z"), "hello-\xC4@z");
}

}  // namespace
}  // namespace ventarol::base
