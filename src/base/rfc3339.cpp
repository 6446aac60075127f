/*
 * Converts between RFC 3339 text and OffsetDateTime. parse_rfc3339 walks the text once, left to
 * right, through a Reader whose cursor moves only past characters it has accepted. Later steps
 * depend on earlier ones: the day limit needs the year and month, and the leap second check needs
 * the full date, time and offset. That check turns local time into UTC minutes and the resulting
 * day number back into a calendar date. to_string works from the stored fields alone, so an
 * accepted leap second prints as 59.999999999.
 */
#include "base/rfc3339.hpp"

#include <cstddef>

#include "base/ascii.hpp"

namespace ventarol::base {

namespace {

constexpr std::string_view kInvalidLiteral = "a character literal was not valid";
constexpr std::string_view kTrailingInput =
    "unexpected trailing characters; the end of input was expected";

std::string not_parsed(std::string_view component) {
    return "the '" + std::string(component) + "' component could not be parsed";
}

std::string out_of_range(std::string_view component) {
    return std::string(component) + " was not in range";
}

bool is_leap_year(std::int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12, as it indexes the table directly; the parser checks it before asking for
// the day limit.
std::uint8_t days_in_month(std::int32_t year, std::uint8_t month) {
    constexpr std::uint8_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's civil algorithms).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last and keeps month offsets the same
    // in every year. January and February thus belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // falls in era -1 with yoe 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year, 0 for 1 March. For 1970-01-01, y is now 1969 and doy is
    // 306, so doe is 135080 and 4 * 146097 + 135080 - 719468 = 0.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

CivilDate civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March, so 10 and 11 are January and February, which also get back the year
    // that days_from_civil takes off.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// A leap second is only ever inserted as 23:59:60 UTC on the last day of a month.
bool is_possible_leap_second(const OffsetDateTime& t) {
    const std::int64_t local_minutes =
        days_from_civil(t.year, t.month, t.day) * 1440 + t.hour * 60 + t.minute;
    // 08:59:60+09:00 on 1 January becomes 23:59 UTC on 31 December and passes. Parsed offsets are
    // whole minutes, so the division is exact.
    const std::int64_t utc_minutes = local_minutes - t.offset_seconds / 60;
    // Rounds down to keep minute_of_day in 0..1439: -1 gives day -1 and minute 1439, not day 0 and
    // minute -1.
    const std::int64_t utc_day =
        utc_minutes >= 0 ? utc_minutes / 1440 : (utc_minutes - 1439) / 1440;
    const std::int64_t minute_of_day = utc_minutes - utc_day * 1440;
    if (minute_of_day != 23 * 60 + 59) {
        return false;
    }
    const CivilDate utc = civil_from_days(utc_day);
    // The offset can carry the date out of range: 0000-01-01T00:59:60+01:00 falls in year -1.
    if (utc.year < 0 || utc.year > 9999) {
        return false;
    }
    return utc.day ==
           days_in_month(static_cast<std::int32_t>(utc.year), static_cast<std::uint8_t>(utc.month));
}

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }
    // Requires at_end() to be false; callers test that first.
    char peek() const { return text_[pos_]; }
    void skip() { ++pos_; }

    // Exactly `count` decimal digits.
    Result<unsigned> digits(std::size_t count, std::string_view component) {
        unsigned value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (at_end() || !is_ascii_digit(peek())) {
                return fail(not_parsed(component));
            }
            value = value * 10 + static_cast<unsigned>(peek() - '0');
            skip();
        }
        return value;
    }

    Result<void> literal(char c) {
        if (at_end() || peek() != c) {
            return fail(kInvalidLiteral);
        }
        skip();
        return {};
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Reads a two-digit field and checks it against its upper bound.
Result<std::uint8_t> bounded(Reader& in, std::string_view component, unsigned low, unsigned high) {
    VENTAROL_TRY(value, in.digits(2, component));
    if (*value < low || *value > high) {
        return fail(out_of_range(component));
    }
    return static_cast<std::uint8_t>(*value);
}

}  // namespace

// date-time = full-date "T" full-time (RFC 3339, section 5.6). Besides "T" and "t" a space
// separates date and time, as the RFC's note on that grammar allows for readability. A fraction
// may have any number of digits; digits beyond nanoseconds are dropped. A leap second (:60) is
// accepted only where one can occur, at 23:59:60 UTC on the last day of a month, and is held as
// the last nanosecond of the preceding second.
Result<OffsetDateTime> parse_rfc3339(std::string_view text) {
    Reader in(text);
    OffsetDateTime t;

    VENTAROL_TRY(year, in.digits(4, "year"));
    t.year = static_cast<std::int32_t>(*year);
    VENTAROL_TRY(dash1, in.literal('-'));
    VENTAROL_TRY(month, bounded(in, "month", 1, 12));
    t.month = *month;
    VENTAROL_TRY(dash2, in.literal('-'));
    // The limit follows the year and month just read: 2024-02-29 passes, 2023-02-29 is out of
    // range.
    VENTAROL_TRY(day, bounded(in, "day", 1, days_in_month(t.year, t.month)));
    t.day = *day;

    if (in.at_end() || (in.peek() != 'T' && in.peek() != 't' && in.peek() != ' ')) {
        return fail(not_parsed("separator"));
    }
    in.skip();

    VENTAROL_TRY(hour, bounded(in, "hour", 0, 23));
    t.hour = *hour;
    VENTAROL_TRY(colon1, in.literal(':'));
    VENTAROL_TRY(minute, bounded(in, "minute", 0, 59));
    t.minute = *minute;
    VENTAROL_TRY(colon2, in.literal(':'));
    VENTAROL_TRY(second, bounded(in, "second", 0, 60));
    t.second = *second;

    if (!in.at_end() && in.peek() == '.') {
        in.skip();
        if (in.at_end() || !is_ascii_digit(in.peek())) {
            return fail(not_parsed("subsecond"));
        }
        // Weight of the first digit, so .5 adds 500000000. After nine digits scale is 0, and
        // further digits are consumed but add nothing.
        std::uint32_t scale = 100'000'000;
        while (!in.at_end() && is_ascii_digit(in.peek())) {
            t.nanosecond += static_cast<std::uint32_t>(in.peek() - '0') * scale;
            scale /= 10;
            in.skip();
        }
    }

    if (in.at_end()) {
        return fail(not_parsed("offset hour"));
    }
    // Z leaves offset_seconds at its initial 0, the value +00:00 and -00:00 also give.
    if (in.peek() == 'Z' || in.peek() == 'z') {
        in.skip();
    } else if (in.peek() == '+' || in.peek() == '-') {
        const int sign = in.peek() == '-' ? -1 : 1;
        in.skip();
        VENTAROL_TRY(offset_hour, bounded(in, "offset hour", 0, 23));
        VENTAROL_TRY(colon3, in.literal(':'));
        VENTAROL_TRY(offset_minute, bounded(in, "offset minute", 0, 59));
        t.offset_seconds = sign * (*offset_hour * 3600 + *offset_minute * 60);
    } else {
        return fail(not_parsed("offset hour"));
    }

    // This has to wait for the offset, since the UTC time depends on it.
    if (t.second == 60) {
        if (!is_possible_leap_second(t)) {
            return fail(out_of_range("second"));
        }
        // Any fraction read after :60 is overwritten here.
        t.second = 59;
        t.nanosecond = 999'999'999;
    }

    if (!in.at_end()) {
        return fail(kTrailingInput);
    }
    return t;
}

std::string OffsetDateTime::to_string() const {
    const auto two = [](unsigned v) {
        return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
    };
    // Widened before negation, because the lowest 32-bit value has no positive counterpart in that
    // type.
    std::string year_text = std::to_string(year < 0 ? -static_cast<std::int64_t>(year) : year);
    if (year_text.size() < 4) {
        year_text.insert(0, 4 - year_text.size(), '0');
    }
    std::string out = (year < 0 ? "-" : "") + year_text + '-' + two(month) + '-' + two(day) + 'T' +
                      two(hour) + ':' + two(minute) + ':' + two(second);
    if (nanosecond != 0) {
        std::string fraction = std::to_string(nanosecond);
        // Leading zeros carry the scale, so they are restored before trailing ones are cut:
        // 5000000 becomes 005000000, then .005.
        fraction.insert(0, 9 - std::min<std::size_t>(9, fraction.size()), '0');
        fraction.erase(fraction.find_last_not_of('0') + 1);
        out += '.' + fraction;
    }
    if (offset_seconds == 0) {
        out += 'Z';
    } else {
        // Splitting the magnitude keeps the sign out of both parts: -12600 gives 3 and 30, written
        // -03:30.
        const std::int32_t magnitude = offset_seconds < 0 ? -offset_seconds : offset_seconds;
        out += (offset_seconds < 0 ? '-' : '+') + two(static_cast<unsigned>(magnitude / 3600)) +
               ':' + two(static_cast<unsigned>(magnitude / 60 % 60));
    }
    return out;
}

}  // namespace ventarol::base

#undef VENTAROL_TRY
