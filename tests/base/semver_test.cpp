/*
 * Checks the version type from text to value and back: parsing into numbers and identifier lists,
 * the exact error texts, and the comparison operators. The tests for accepted text go through one
 * helper that turns a parse into a plain Version, while the rejection test calls Version::parse
 * itself to read the error. Ordering and equality are tested together because both take build
 * metadata into account, so two versions that differ just there must be unequal and also have a
 * fixed order.
 */
#include "base/semver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ventarol::base {
namespace {

// A failed parse is recorded with EXPECT, which does not stop the test, and a default Version is
// returned so the caller can go on. The comparisons after it may then fail as well, so read the
// first failure first.
Version parsed(std::string_view text) {
    auto v = Version::parse(text);
    EXPECT_TRUE(v.has_value()) << text << ": " << (v ? "" : v.error().text);
    return v.value_or(Version{});
}

TEST(Semver, ParsesAllFiveParts) {
    const Version v = parsed("1.20.300-rc.1.x-y+build.007.Z");
    EXPECT_EQ(v.major, 1U);
    EXPECT_EQ(v.minor, 20U);
    EXPECT_EQ(v.patch, 300U);
    // Identifiers split at dots alone, so the hyphen in "x-y" stays inside its identifier.
    EXPECT_EQ(v.pre, (std::vector<std::string>{"rc", "1", "x-y"}));
    // Build identifiers are kept as text, zeros included: "007" is accepted here, whereas "01" as
    // a pre-release identifier is refused.
    EXPECT_EQ(v.build, (std::vector<std::string>{"build", "007", "Z"}));
}

TEST(Semver, WritesBackTheVersionText) {
    // The edge cases are 18446744073709551615, the largest 64-bit unsigned value, "1.0.0--", whose
    // pre-release is a single hyphen, and a 23-digit pre-release number, which no 64-bit integer
    // could hold and which must still come back digit for digit.
    for (std::string_view text :
         {"0.0.0", "1.0.3", "1.0.4-rc.1+7", "1.0.3+1", "18446744073709551615.0.0", "1.0.0-0.3.7",
          "1.0.0-x.7.z.92", "1.0.0-alpha+001", "1.0.0+21AF26D3----117B344092BD", "1.0.0--",
          "1.0.0-99999999999999999999999"}) {
        EXPECT_EQ(parsed(text).to_string(), text);
    }
}

TEST(Semver, RejectsWithATextNamingTheFault) {
    struct Case {
        std::string_view input;
        std::string_view error;
    };
    // The wording tells two positions apart: "while parsing" means the part had no character yet,
    // as in "v1.0.0", and "after" means it had already begun, as in "1x.0.0". Non-printable bytes
    // appear as hex escapes, so a newline reads \x0a.
    const Case cases[] = {
        {"", "empty string, expected a semver version"},
        {"1", "unexpected end of input while parsing minor version number"},
        {"1.0", "unexpected end of input while parsing patch version number"},
        {"1.0.", "unexpected end of input while parsing patch version number"},
        {"01.0.0", "invalid leading zero in major version number"},
        {"1.00.0", "invalid leading zero in minor version number"},
        {"1.0.03", "invalid leading zero in patch version number"},
        {"18446744073709551616.0.0",
         "value of major version number is too large to be represented"},
        {"1.0.99999999999999999999",
         "value of patch version number is too large to be represented"},
        {"v1.0.0", "unexpected character 'v' while parsing major version number"},
        {" 1.0.0", "unexpected character ' ' while parsing major version number"},
        {"1.0.0 ", "unexpected character ' ' after patch version number"},
        {"1.0.0\n", "unexpected character '\\x0a' after patch version number"},
        {"1..0", "unexpected character '.' while parsing minor version number"},
        {"1.0.0.0", "unexpected character '.' after patch version number"},
        {"1x.0.0", "unexpected character 'x' after major version number"},
        {"-1.0.0", "unexpected character '-' while parsing major version number"},
        {"1.0.0-", "empty identifier segment in pre-release identifier"},
        {"1.0.0-a..b", "empty identifier segment in pre-release identifier"},
        {"1.0.0-a.", "empty identifier segment in pre-release identifier"},
        {"1.0.0-+b", "empty identifier segment in pre-release identifier"},
        {"1.0.0-01", "invalid leading zero in pre-release identifier"},
        {"1.0.0-rc.00", "invalid leading zero in pre-release identifier"},
        {"1.0.0-\xc3\xa9", "unexpected character '\\xc3' while parsing pre-release identifier"},
        {"1.0.0-a_b", "unexpected character '_' after pre-release identifier"},
        {"1.0.0+", "empty identifier segment in build metadata"},
        {"1.0.0+a..b", "empty identifier segment in build metadata"},
        {"1.0.0+a+b", "unexpected character '+' after build metadata"},
        {"1.0.0+a/b", "unexpected character '/' after build metadata"},
    };
    for (const auto& c : cases) {
        const auto result = Version::parse(c.input);
        // ASSERT stops here if the input was accepted, since the next line reads error(), which
        // exists only on a failed result.
        ASSERT_FALSE(result.has_value()) << c.input;
        EXPECT_EQ(result.error().text, c.error) << c.input;
    }
}

TEST(Semver, OrdersByPrecedenceThenBuildMetadata) {
    // Each version sorts strictly below the next.
    const std::vector<std::string_view> ascending = {
        "0.9.99",        "1.0.0-alpha",
        "1.0.0-alpha.1", "1.0.0-alpha.beta",
        "1.0.0-beta",    "1.0.0-beta.2",
        "1.0.0-beta.11", "1.0.0-rc.1",
        "1.0.0-release", "1.0.0",
        "1.0.2",         "1.0.3-rc.1",
        "1.0.3-rc.1+1",  "1.0.3",
        "1.0.3+1",       "1.0.3+1.0",
        "1.0.3+2",       "1.0.3+10",
        "1.0.3+a",       "1.0.4",
        "1.1.0",         "2.0.0-9999999999999999999999",
        "2.0.0-A",       "2.0.0-a",
        "10.0.0",
    };
    // Neighbours are enough to pin the whole order if it is transitive. The pairs cover numeric
    // against textual comparison (beta.2 below beta.11), numbers below words (alpha.1 below
    // alpha.beta), a shorter list below its extension (+1 below +1.0) and a pre-release below its
    // release.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        const Version lower = parsed(ascending[i]);
        const Version higher = parsed(ascending[i + 1]);
        EXPECT_LT(lower, higher) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(higher, lower) << ascending[i + 1] << " > " << ascending[i];
        EXPECT_NE(lower, higher);
    }
}

TEST(Semver, EqualityCoversBuildMetadataAndOrderingAgrees) {
    EXPECT_EQ(parsed("1.0.3+7"), parsed("1.0.3+7"));
    EXPECT_NE(parsed("1.0.3"), parsed("1.0.3+7"));
    // Build identifiers with leading zeros are equal in value but not the same version.
    const Version a = parsed("1.0.3+01");
    const Version b = parsed("1.0.3+1");
    EXPECT_NE(a, b);
    // Ordering must not report equal where == reports different, or sorted containers and equality
    // checks would disagree about 01 and 1.
    EXPECT_NE(a <=> b, std::strong_ordering::equal);
    EXPECT_EQ(a <=> a, std::strong_ordering::equal);
    EXPECT_LT(parsed("1.0.3+1"), parsed("1.0.3+2"));
    // The extra zero must not count as size: comparing digit counts first without dropping zeros
    // would put the two-digit 01 above 2.
    EXPECT_LT(parsed("1.0.3+01"), parsed("1.0.3+2"));
}

}  // namespace
}  // namespace ventarol::base
