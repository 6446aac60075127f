/*
 * Checks UTF-8 decoding one step at a time and the functions for validation, replacement and
 * cutting. A step reports either a scalar value or how many bytes of a broken sequence belong
 * together, and that length decides how many replacement characters a damaged text receives.
 */
#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ventarol::base {
namespace {

TEST(Utf8, DecodeStepGivesTheScalarOrTheMaximalSubpart) {
    struct Case {
        std::string bytes;
        bool valid;
        char32_t scalar;
        std::size_t length;
    };
    // For invalid input the length covers the bytes that could still have begun a valid sequence.
    // E2 82 gives 2, but E0 80 gives 1, because 80 cannot follow E0.
    const Case cases[] = {
        {"A", true, U'A', 1},
        {"\xC3\xA9", true, U'\u00E9', 2},
        {"\xE2\x82\xAC", true, U'\u20AC', 3},
        {"\xF0\x9F\x98\x80", true, U'\U0001F600', 4},
        {"\xF4\x8F\xBF\xBF", true, U'\U0010FFFF', 4},
        {"\xED\x9F\xBF", true, U'\uD7FF', 3},
        {"\x80", false, 0, 1},              // stray continuation byte
        {"\xC0\x80", false, 0, 1},          // overlong lead, never valid
        {"\xE0\x80\x80", false, 0, 1},      // overlong three-byte form
        {"\xED\xA0\x80", false, 0, 1},      // surrogate
        {"\xF4\x90\x80\x80", false, 0, 1},  // above U+10FFFF
        {"\xF5\x80\x80\x80", false, 0, 1},
        {"\xE2\x82", false, 0, 2},  // truncated after two good bytes
        {"\xF0\x9F\x98", false, 0, 3},
        {"\xF0\x9F\x41", false, 0, 2},  // a bad third byte ends the subpart
    };
    for (const auto& c : cases) {
        const Utf8Step step = decode_utf8_step(c.bytes, 0);
        EXPECT_EQ(step.valid, c.valid) << testing::PrintToString(c.bytes);
        EXPECT_EQ(step.length, c.length) << testing::PrintToString(c.bytes);
        // The scalar of an invalid step is not checked, so the 0 in those rows is just a filler.
        if (c.valid) {
            EXPECT_EQ(step.scalar, c.scalar) << testing::PrintToString(c.bytes);
        }
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    }
}

TEST(Utf8, ReplacementFollowsTheMaximalSubparts) {
    // The Unicode standard's own example of U+FFFD substitution (Table 3-8).
    EXPECT_EQ(replace_invalid_utf8("\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64"),
              "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"
              "c\xEF\xBF\xBD\xEF\xBF\xBD"
              "d");
    EXPECT_EQ(replace_invalid_utf8("ok \xE2\x82\xAC"), "ok \xE2\x82\xAC");
    EXPECT_FALSE(is_valid_utf8("abc\xE2\x82"));
}

TEST(Utf8, PrefixNeverSplitsASequence) {
    const std::string text = "a\xC3\xA7\xE2\x82\xAC";  // "a", "ç" (2 bytes), "€" (3 bytes)
    // A limit inside a character falls back to its start: 2 cuts into the bytes of the second
    // character and yields "a", 5 drops the unfinished third one, and 60 exceeds the text and
    // returns it whole.
    const std::vector<std::pair<std::size_t, std::string>> cases = {
        {0, ""}, {1, "a"}, {2, "a"}, {3, "a\xC3\xA7"}, {5, "a\xC3\xA7"}, {6, text}, {60, text},
    };
    for (const auto& [bytes, prefix] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(utf8_prefix(text, bytes), prefix);
    }
}

}  // namespace
}  // namespace ventarol::base
