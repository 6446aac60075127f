/*
 * Checks how an endpoint URL with placeholders becomes the address of an update request. The
 * version text is percent-encoded first, then put in with the platform's values, and the result
 * must again be a valid URL. Table rows go through both steps and compare the final address; a
 * separate test makes the filled-in host invalid.
 */
#include "update/request_url.hpp"

#include <gtest/gtest.h>

namespace ventarol::update {
namespace {

TEST(RequestUrlTest, EncodesVersionText) {
    EXPECT_EQ(encode_version_text("1.0.3"), "1.0.3");
    EXPECT_EQ(encode_version_text("1.0.3+7"), "1.0.3%2B7");
    EXPECT_EQ(encode_version_text("1.0.4-rc.1+a-b"), "1.0.4-rc.1%2Ba-b");
    // Control bytes, DEL and bytes above ASCII are escaped one by one. The blank, the percent sign
    // and the tilde stay as they are, so text that is already escaped is not escaped twice.
    EXPECT_EQ(encode_version_text(std::string{"a\x1F\x7F\xC3\xA9 %~"}), "a%1F%7F%C3%A9 %~");
}

TEST(RequestUrlTest, FillsPlaceholders) {
    const PlatformIdentity windows{"windows", "x86_64", "nsis"};
    const PlatformIdentity linux_unknown{"linux", "x86_64", "unknown"};
    struct Case {
        const char* endpoint;
        const char* version;
        // Points at the identities declared above, which therefore have to outlive the table.
        const PlatformIdentity* platform;
        // When set, it takes the place of the operating system name in {{target}}; the other
        // placeholders still follow the identity.
        std::optional<std::string> target;
        const char* expected;
    };
    // The URL parser writes braces in a path as %7B and %7D but leaves them alone in a query, as
    // the last row shows. Placeholders must therefore be found in both spellings. The version
    // 1.0.3+7 arrives as 1.0.3%2B7.
    const Case cases[] = {
        {"https://app.example.test/desktop/latest.json", "1.0.3", &windows, std::nullopt,
         "https://app.example.test/desktop/latest.json"},
        {"https://u.test/{{target}}/{{arch}}/{{current_version}}?kind={{bundle_type}}", "1.0.3",
         &windows, std::nullopt, "https://u.test/windows/x86_64/1.0.3?kind=nsis"},
        {"https://u.test/{{target}}-{{arch}}/{{bundle_type}}?v={{current_version}}&t={{target}}",
         "1.0.3+7", &linux_unknown, std::nullopt,
         "https://u.test/linux-x86_64/unknown?v=1.0.3%2B7&t=linux"},
        {"https://u.test/{{target}}/{{current_version}}", "1.0.3", &windows,
         std::string{"custom-x"}, "https://u.test/custom-x/1.0.3"},
        // Unknown placeholders stay as the URL serializer wrote them.
        {"https://u.test/{{other}}?q={{other}}", "1.0.3", &windows, std::nullopt,
         "https://u.test/%7B%7Bother%7D%7D?q={{other}}"},
    };
    for (const Case& c : cases) {
        auto endpoint = base::Url::parse(c.endpoint);
        ASSERT_TRUE(endpoint) << c.endpoint;
        auto url = build_request_url(*endpoint, base::Version::parse(c.version).value(),
                                     *c.platform, c.target);
        ASSERT_TRUE(url) << c.endpoint << ": " << url.error().text;
        EXPECT_EQ(url->href(), c.expected) << c.endpoint;
    }
}

TEST(RequestUrlTest, FailsWithTheUrlParsersMessage) {
    // Braces stay as written in a host, so a target with a blank makes the host invalid.
    auto endpoint = base::Url::parse("https://{{target}}.u.test/latest.json");
    ASSERT_TRUE(endpoint) << endpoint.error().text;
    const PlatformIdentity windows{"windows", "x86_64", "nsis"};
    auto url = build_request_url(*endpoint, base::Version::parse("1.0.3").value(), windows,
                                 std::string{"a b"});
    ASSERT_FALSE(url);
    // Compares the whole error with the one the parser gives for the filled-in text.
    EXPECT_EQ(url.error(), base::Url::parse("https://a b.u.test/latest.json").error());
}

}  // namespace
}  // namespace ventarol::update
