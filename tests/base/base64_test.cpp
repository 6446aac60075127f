/*
 * Checks the Base64 encoder and decoder in three ways: known pairs in both directions, round trips
 * over many lengths, and exact error texts for malformed input. The round trips would miss a
 * mistake made alike in both directions, which the known pairs catch. The error table also fixes
 * which fault is reported when an input has several.
 */
#include "base/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ventarol::base {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(Base64, EncodesRfc4648Vectors) {
    struct Case {
        std::string_view plain;
        std::string_view encoded;
    };
    // The lengths 0 to 6 go twice through the three possible group endings: two '=' signs, one, or
    // none.
    for (const auto& [plain, encoded] :
         {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
          Case{"foob", "Zm9vYg=="}, Case{"fooba", "Zm9vYmE="}, Case{"foobar", "Zm9vYmFy"}}) {
        EXPECT_EQ(base64_encode(bytes_of(plain)), encoded) << plain;
        EXPECT_EQ(base64_decode(encoded), bytes_of(plain)) << encoded;
    }
}

TEST(Base64, RoundTripsEveryByteValueAndLength) {
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 256; ++i) {
        // Values fall from 255, so even short prefixes have high bits set: 255, 254, 253 encode to
        // "//79".
        data.push_back(static_cast<std::uint8_t>(255 - i));
    }
    // Lengths 0 to 16 are all tried, then the step grows with n: 16 is followed by 18, and 32 by
    // 35.
    for (std::size_t n = 0; n <= data.size(); n += 1 + n / 16) {
        const std::span<const std::uint8_t> prefix(data.data(), n);
        const std::string text = base64_encode(prefix);
        EXPECT_EQ(text.size() % 4, 0U);
        const auto back = base64_decode(text);
        ASSERT_TRUE(back.has_value()) << back.error().text;
        EXPECT_EQ(*back, std::vector<std::uint8_t>(prefix.begin(), prefix.end()));
    }
}

TEST(Base64, RejectsWithTheDecodersText) {
    struct Case {
        std::string_view input;
        std::string_view error;
        std::string_view why;
    };
    // Symbols are reported as decimal byte values and offsets count from zero. A bad symbol
    // outranks a bad length: "Zm9v=" has five characters but reports the '=' at offset 4. In
    // "Zh==", 'h' stands for 33, binary 100001; the byte takes its top two bits and the remaining
    // 0001 is not zero, so symbol 104 is rejected.
    const Case cases[] = {
        {"Zm9v!m9v", "Invalid symbol 33, offset 4.", "symbol outside the alphabet"},
        {"Zm9v Zg==", "Invalid symbol 32, offset 4.", "blank is no symbol"},
        {"Zm9vYmFy\n", "Invalid symbol 10, offset 8.", "a trailing line feed is no symbol"},
        {"Zm-v", "Invalid symbol 45, offset 2.", "URL-safe alphabet is not standard"},
        {"Zm\xc3\xa9", "Invalid symbol 195, offset 2.", "non-ASCII byte in decimal"},
        {"Zg==Zg==", "Invalid symbol 61, offset 2.", "padding before the last group"},
        {"Zm=v", "Invalid symbol 61, offset 2.", "data after '=' makes it no padding"},
        {"Zm=!", "Invalid symbol 61, offset 2.", "the misplaced '=' comes first"},
        {"Z===", "Invalid symbol 61, offset 1.", "'=' in the second place of a group"},
        {"Zm9v=", "Invalid symbol 61, offset 4.", "'=' opening a group"},
        {"Zm8==", "Invalid symbol 61, offset 3.", "padding spilling into a new group"},
        {"Z", "Invalid input length: 1", "one symbol cannot hold a byte"},
        {"Zm9vY", "Invalid input length: 5", "one symbol after whole groups"},
        {"Zg", "Invalid padding", "padding missing"},
        {"Zm8", "Invalid padding", "padding missing"},
        {"Zg=", "Invalid padding", "padding incomplete"},
        {"Zh==", "Invalid last symbol 104, offset 1.", "non-zero trailing bits, one byte"},
        {"Zm9=", "Invalid last symbol 57, offset 2.", "non-zero trailing bits, two bytes"},
        {"Zm9vZh", "Invalid padding", "padding is judged before trailing bits"},
    };
    for (const auto& c : cases) {
        const auto result = base64_decode(c.input);
        ASSERT_FALSE(result.has_value()) << c.why;
        EXPECT_EQ(result.error().text, c.error) << c.why;
    }
}

}  // namespace
}  // namespace ventarol::base
