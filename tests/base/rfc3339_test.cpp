/*
 * Checks parse_rfc3339 and to_string through one full field comparison, a table of accepted inputs
 * and a table of rejected ones. Accepted text is parsed, written in its normal form and parsed
 * again, which must give an equal value. Rejected text must name the component at fault, so the
 * tables also fix the order in which the parser reads its input. Leap seconds are the subtlest
 * rule, because their validity depends on the offset and the UTC date together.
 */
#include "base/rfc3339.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace ventarol::base {
namespace {

TEST(Rfc3339, ReadsEveryField) {
    const auto t = parse_rfc3339("2024-05-01T09:08:07.5-03:30");
    ASSERT_TRUE(t.has_value()) << t.error().text;
    // The fraction ".5" is scaled to nine digits, giving 500,000,000 nanoseconds. The minus sign
    // covers both hours and minutes of the offset: -(10,800 + 1,800) is -12,600 seconds, not
    // -9,000.
    EXPECT_EQ(*t, (OffsetDateTime{.year = 2024,
                                  .month = 5,
                                  .day = 1,
                                  .hour = 9,
                                  .minute = 8,
                                  .second = 7,
                                  .nanosecond = 500'000'000,
                                  .offset_seconds = -(3 * 3600 + 30 * 60)}));
}

TEST(Rfc3339, AcceptsAndWritesBack) {
    struct Case {
        std::string_view input;
        std::string_view written;
        std::string_view why;
    };
    // A second of 60 is accepted when the time, moved to UTC, is 23:59:60 on the last day of a
    // month. 15:59:60-08:00 gains eight hours and lands there on 31 December; 01:29:60+01:30 on 1
    // July loses ninety minutes and lands there on 30 June. Extra fraction digits are cut off, not
    // rounded.
    const Case cases[] = {
        {"2024-05-01T12:00:00Z", "2024-05-01T12:00:00Z", "plain UTC"},
        {"2024-05-01t12:00:00z", "2024-05-01T12:00:00Z", "the grammar's letters are case-blind"},
        {"2024-05-01 12:00:00Z", "2024-05-01T12:00:00Z",
         "a space separator is allowed for readability by the RFC's note"},
        {"2024-05-01T12:00:00+00:00", "2024-05-01T12:00:00Z", "zero offset is written as Z"},
        {"2024-05-01T12:00:00-00:00", "2024-05-01T12:00:00Z", "unknown local offset reads as UTC"},
        {"2024-05-01T12:00:00+23:59", "2024-05-01T12:00:00+23:59", "largest offset"},
        {"2024-05-01T12:00:00.000Z", "2024-05-01T12:00:00Z", "zero fraction is not written"},
        {"2024-05-01T12:00:00.123456789Z", "2024-05-01T12:00:00.123456789Z", "nine digits"},
        {"2024-05-01T12:00:00.1234567891Z", "2024-05-01T12:00:00.123456789Z",
         "the grammar sets no digit limit; beyond nanoseconds digits are dropped"},
        {"2024-05-01T12:00:00.10Z", "2024-05-01T12:00:00.1Z", "trailing zeros are not written"},
        {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z", "leap year"},
        {"2000-02-29T00:00:00Z", "2000-02-29T00:00:00Z", "divisible by 400 is a leap year"},
        {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z", "four-digit year from zero"},
        {"9999-12-31T23:59:59.999999999Z", "9999-12-31T23:59:59.999999999Z", "latest"},
        {"1990-12-31T23:59:60Z", "1990-12-31T23:59:59.999999999Z",
         "leap second at the end of a UTC month, held as the last instant of :59"},
        {"1990-12-31T15:59:60-08:00", "1990-12-31T15:59:59.999999999-08:00",
         "the same leap second in local time"},
        {"1992-07-01T01:29:60+01:30", "1992-07-01T01:29:59.999999999+01:30",
         "local date after the UTC month end"},
    };
    for (const auto& c : cases) {
        const auto t = parse_rfc3339(c.input);
        ASSERT_TRUE(t.has_value()) << c.input << " (" << c.why << "): " << t.error().text;
        // The written form can differ from the input: the separator becomes T, a zero offset
        // becomes Z, and trailing zeros of the fraction disappear.
        EXPECT_EQ(t->to_string(), c.written) << c.why;
        // Comparing values and not texts lets a normalised input pass. A leap second survives as
        // well, because it is already held as 59.999999999 before it is written.
        EXPECT_EQ(parse_rfc3339(t->to_string()), t) << c.why;
    }
}

TEST(Rfc3339, RejectsWithTheComponentAtFault) {
    struct Case {
        std::string_view input;
        std::string_view error;
        std::string_view why;
    };
    // Fields have fixed widths and are read from left to right. In "20245-05-01T12:00:00Z" the
    // year takes "2024", so the 5 stands where a '-' is due and the literal is blamed, not the
    // year. In "2024-05-01T12:00Z" the Z likewise stands where the second colon is due. The limit
    // for a day depends on month and year: 29 February fails in 2023 and in 1900. 23:59:60+01:00
    // is 22:59:60 in UTC, so it is no leap second.
    const Case cases[] = {
        {"", "the 'year' component could not be parsed", "nothing to read"},
        {"202-05-01T12:00:00Z", "the 'year' component could not be parsed", "three-digit year"},
        {"20245-05-01T12:00:00Z", "a character literal was not valid", "fifth year digit"},
        {"2024/05/01T12:00:00Z", "a character literal was not valid", "wrong date punctuation"},
        {"2024-5-01T12:00:00Z", "the 'month' component could not be parsed", "one-digit month"},
        {"2024-13-01T12:00:00Z", "month was not in range", "month 13"},
        {"2024-00-01T12:00:00Z", "month was not in range", "month 0"},
        {"2024-05-1T12:00:00Z", "the 'day' component could not be parsed", "one-digit day"},
        {"2024-04-31T12:00:00Z", "day was not in range", "31 in a 30-day month"},
        {"2023-02-29T12:00:00Z", "day was not in range", "Feb 29 outside a leap year"},
        {"1900-02-29T12:00:00Z", "day was not in range", "century not divisible by 400"},
        {"2024-05-00T12:00:00Z", "day was not in range", "day 0"},
        {"2024-05-01", "the 'separator' component could not be parsed", "date alone"},
        {"2024-05-01X12:00:00Z", "the 'separator' component could not be parsed",
         "the date-time separator is its own component, not a punctuation literal"},
        {"2024-05-01_12:00:00Z", "the 'separator' component could not be parsed",
         "only T, t and space separate"},
        {"2024-05-01T1:00:00Z", "the 'hour' component could not be parsed", "one-digit hour"},
        {"2024-05-01T24:00:00Z", "hour was not in range", "hour 24"},
        {"2024-05-01T12-00:00Z", "a character literal was not valid", "wrong time punctuation"},
        {"2024-05-01T12:60:00Z", "minute was not in range", "minute 60"},
        {"2024-05-01T12:00Z", "a character literal was not valid", "seconds are required"},
        {"2024-05-01T12:00:61Z", "second was not in range", "no second 61"},
        {"2024-05-01T12:00:60Z", "second was not in range",
         "a leap second only at 23:59:60 UTC on a month's last day"},
        {"1990-12-31T23:59:60+01:00", "second was not in range",
         "23:59:60 local time that is not the UTC month end"},
        {"2024-05-01T12:00:00.Z", "the 'subsecond' component could not be parsed",
         "a point needs a digit"},
        {"2024-05-01T12:00:00", "the 'offset hour' component could not be parsed",
         "an offset is required"},
        {"2024-05-01T12:00:00 Z", "the 'offset hour' component could not be parsed",
         "no blank before the offset"},
        {"2024-05-01T12:00:00+3:00", "the 'offset hour' component could not be parsed",
         "one-digit offset hour"},
        {"2024-05-01T12:00:00+24:00", "offset hour was not in range", "offset hour 24"},
        {"2024-05-01T12:00:00+0300", "a character literal was not valid", "offset needs a colon"},
        {"2024-05-01T12:00:00+03:0", "the 'offset minute' component could not be parsed",
         "one-digit offset minute"},
        {"2024-05-01T12:00:00+03:60", "offset minute was not in range", "offset minute 60"},
        {"2024-05-01T12:00:00ZZ", "unexpected trailing characters; the end of input was expected",
         "junk after the offset"},
        {"2024-05-01T12:00:00Z\n", "unexpected trailing characters; the end of input was expected",
         "a line feed is trailing input"},
        {" 2024-05-01T12:00:00Z", "the 'year' component could not be parsed", "leading blank"},
    };
    for (const auto& c : cases) {
        const auto t = parse_rfc3339(c.input);
        // This has to stop the test on a wrongly accepted input, because the next line reads an
        // error that exists only after a failed parse.
        ASSERT_FALSE(t.has_value()) << c.input << " (" << c.why << ")";
        EXPECT_EQ(t.error().text, c.error) << c.input << " (" << c.why << ")";
    }
}

}  // namespace
}  // namespace ventarol::base
