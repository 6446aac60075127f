/*
 * Runs the URL parser against shared conformance data and adds direct tests for what that data
 * does not show. The two conformance tests load a JSON fixture, parse each case and turn any
 * mismatch into a text, where an empty text means a pass. Cases listed as known failures are
 * judged the other way round, and a list entry that never turns up in the data is itself an error.
 * The remaining tests fix the error messages, null against empty parts, default ports, malformed
 * UTF-8 and percent-encoding.
 */
#include "base/url.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "base/url_percent.hpp"

namespace ventarol::base {
namespace {

using nlohmann::json;

// The path starts at the source directory set at build time, so the working directory does not
// matter. If the file cannot be opened, the expectation names the path before json::parse throws
// on the unreadable stream.
json load_fixture(const std::string& name) {
    const std::string path = std::string(VENTAROL_SOURCE_DIR) + "/tests/base/fixtures/wpt/" + name;
    std::ifstream file(path);
    EXPECT_TRUE(file.good()) << "cannot open " << path;
    return json::parse(file);
}

// The URL's parts in the forms the conformance data uses.
std::map<std::string, std::string> wpt_parts(const Url& url) {
    // A null host and an empty one both become "" here, as in the data; UrlAccessors tests the
    // difference.
    const std::string hostname(url.host().value_or(""));
    const std::string port = url.port() ? std::to_string(*url.port()) : "";
    const auto prefixed = [](char prefix, std::optional<std::string_view> part) {
        return part && !part->empty() ? prefix + std::string(*part) : std::string();
    };
    // The keys are the field names of the fixture, because check_url_case looks up each one there.
    // With host h and port 8443, "host" is "h:8443"; with a default port it is just "h", since the
    // parser reports no port.
    return {
        {"href", url.href()},
        {"protocol", std::string(url.scheme()) + ":"},
        {"username", std::string(url.username())},
        {"password", std::string(url.password())},
        {"host", port.empty() ? hostname : hostname + ":" + port},
        {"hostname", hostname},
        {"port", port},
        {"pathname", std::string(url.path())},
        {"search", prefixed('?', url.query())},
        {"hash", prefixed('#', url.fragment())},
    };
}

// Cases of the conformance data that fail for a known reason, keyed by input (and base).
// Each one must keep failing: a listed case that passes fails the test, so the list shrinks
// as the causes go away. All are domain-to-ASCII differences of libidn2 2.3.3, which applies
// IDNA2008's code point rules and an older Unicode mapping where UTS #46 (Unicode 15.1)
// allows or maps the code point.
constexpr std::string_view kIdna2008Symbol =
    "UTS #46 allows this symbol; libidn2 refuses it as IDNA2008-disallowed";

// The second half of the key is "" when the case has a null base, the same form the test builds
// for its lookup. The input must be spelled as in the data, percent escapes included.
const std::map<std::pair<std::string, std::string>, std::string> kKnownUrlFailures = {
    {{"ftp://%e2%98%83", ""}, std::string(kIdna2008Symbol)},    // U+2603
    {{"https://%e2%98%83", ""}, std::string(kIdna2008Symbol)},  // U+2603
};

const std::map<std::string, std::string> kKnownToAsciiFailures = {
    {"a\u2020--", std::string(kIdna2008Symbol)},
    {"-\u2020", std::string(kIdna2008Symbol)},
    {"x01234567890123456789012345678901234567890123456789012345678901\u2020",
     std::string(kIdna2008Symbol)},
    {"www.lookout\u2027net", std::string(kIdna2008Symbol)},
    {"\u2665.net", std::string(kIdna2008Symbol)},
    {"look\u180Eout.net", "UTS #46 ignores U+180E; libidn2 refuses it"},
    {"look\u206Bout.net", "UTS #46 ignores U+206B; libidn2 refuses it"},
    {"\u04C0.com", "UTS #46 maps U+04C0 to U+04CF; libidn2 refuses it"},
    {"\u2183.com", "UTS #46 maps U+2183 to U+2184; libidn2 refuses it"},
    {"\U0002F868.com", "UTS #46 maps U+2F868 to U+36FC; libidn2 refuses it"},
    {"\u1E9E.com", "UTS #46 maps U+1E9E to U+00DF; libidn2 maps it to \"ss\""},
    {"\u1E9E.foo.com", "UTS #46 maps U+1E9E to U+00DF; libidn2 maps it to \"ss\""},
};

// Compares one conformance case; returns a description of the difference, or "" if it passes.
std::string check_url_case(const json& test) {
    const std::string input = test.at("input");
    std::optional<Url> base;
    // A null base means the input is parsed on its own. A base that does not parse is returned as
    // a difference, so it cannot pass for an expected failure of the input.
    if (!test.at("base").is_null()) {
        auto parsed_base = Url::parse(test.at("base").get<std::string>());
        if (!parsed_base)
            return "base does not parse: " + parsed_base.error().text;
        base = std::move(*parsed_base);
    }
    // The base is passed by pointer, with nullptr for none, so the optional must stay alive during
    // the call.
    const auto url = Url::parse(input, base ? &*base : nullptr);
    // A case without a "failure" field counts as one that must parse. When failure is expected,
    // just the fact of it is compared, not the message.
    if (test.value("failure", false)) {
        return url ? "expected failure, got " + url->href() : "";
    }
    if (!url)
        return "expected " + test.at("href").get<std::string>() + ", got failure \"" +
               url.error().text + "\"";
    std::ostringstream diff;
    // Differences are collected rather than returned at the first one, so a single report shows
    // all the parts that went wrong.
    for (const auto& [part, actual] : wpt_parts(*url)) {
        const std::string expected = test.at(part);
        if (actual != expected) {
            diff << part << ": expected \"" << expected << "\", got \"" << actual << "\"; ";
        }
    }
    // The serialisation must parse back to itself.
    const auto reparsed = Url::parse(url->href());
    // The check for a failed parse comes first, because reparsed->href() needs a value.
    if (!reparsed || reparsed->href() != url->href()) {
        diff << "href does not re-parse to itself; ";
    }
    return diff.str();
}

TEST(UrlConformance, EveryUrlTestDataCase) {
    const json cases = load_fixture("urltestdata.json");
    std::set<std::pair<std::string, std::string>> failed_known;
    int checked = 0;
    for (const json& test : cases) {
        if (!test.is_object())
            continue;  // comments
        ++checked;
        const std::string input = test.at("input");
        const std::string base = test.at("base").is_null() ? "" : test.at("base");
        const std::string diff = check_url_case(test);
        const auto known = kKnownUrlFailures.find({input, base});
        // For a listed case an empty difference is the error, so the list cannot hide a case that
        // has started to pass.
        if (known != kKnownUrlFailures.end()) {
            EXPECT_FALSE(diff.empty()) << "listed as failing but passes: input \"" << input
                                       << "\" base \"" << base << "\"";
            // The key is recorded even when the expectation above failed, so the loop at the end
            // reports only entries that the data does not contain.
            failed_known.insert(known->first);
            continue;
        }
        EXPECT_TRUE(diff.empty()) << "input \"" << input << "\" base \"" << base << "\": " << diff;
    }
    // Without this, a fixture holding no case objects would compare nothing and raise no complaint
    // about it here.
    EXPECT_GT(checked, 0);
    for (const auto& [key, reason] : kKnownUrlFailures) {
        EXPECT_TRUE(failed_known.contains(key))
            << "listed case not in the data: input \"" << key.first << "\"";
    }
}

TEST(UrlConformance, EveryToAsciiHostCase) {
    const json cases = load_fixture("toascii.json");
    std::set<std::string> failed_known;
    for (const json& test : cases) {
        if (!test.is_object())
            continue;  // comments
        const std::string input = test.at("input");
        // The https scheme makes the parser treat the input as a domain name and convert it to
        // ASCII; a scheme such as "sc" would not. The "/x" marks where the host ends.
        const auto url = Url::parse("https://" + input + "/x");
        std::string diff;
        // A null output means that the host must be refused.
        if (test.at("output").is_null()) {
            if (url)
                diff = "expected failure, got host \"" + std::string(*url->host()) + "\"";
        } else if (!url) {
            diff = "expected \"" + test.at("output").get<std::string>() + "\", got failure \"" +
                   url.error().text + "\"";
        } else if (url->host() != test.at("output").get<std::string>()) {
            diff = "expected \"" + test.at("output").get<std::string>() + "\", got \"" +
                   std::string(*url->host()) + "\"";
        }
        // Listed hosts are judged in reverse, as in the test above: a difference is required, and
        // the key is noted for the final check.
        if (kKnownToAsciiFailures.contains(input)) {
            EXPECT_FALSE(diff.empty()) << "listed as failing but passes: \"" << input << "\"";
            failed_known.insert(input);
        } else {
            EXPECT_TRUE(diff.empty()) << "input \"" << input << "\": " << diff;
        }
    }
    for (const auto& [input, reason] : kKnownToAsciiFailures) {
        EXPECT_TRUE(failed_known.contains(input)) << "listed case not in the data: " << input;
    }
}

// The failure texts reach pages and update tools, so they are part of the interface.
TEST(UrlErrors, EachKindOfFailureHasItsMessage) {
    struct Case {
        const char* input;
        const char* base;
        const char* message;
    };
    // Some inputs fail less obviously. "example.0x" is read as IPv4 because its last label looks
    // like a hex number, "exa%25mple.com" decodes to a host containing a percent sign, and
    // \xC2\xAD is a soft hyphen, which the mapping removes, leaving no name. 65536 is one above
    // the largest port.
    const Case cases[] = {
        {"foo/bar", nullptr, "relative URL without a base"},
        {"", nullptr, "relative URL without a base"},
        {"foo", "about:blank", "relative URL with an opaque base"},
        {"http://", nullptr, "empty host"},
        {"http://user@/p", nullptr, "empty host"},
        {"https://:443/", nullptr, "empty host"},
        {"http://example.com:65536/", nullptr, "invalid port number"},
        {"http://example.com:8o/", nullptr, "invalid port number"},
        {"http://1.2.3.256/", nullptr, "invalid IPv4 address"},
        {"http://example.0x/", nullptr, "invalid IPv4 address"},
        {"http://[::1/", nullptr, "invalid IPv6 address"},
        {"http://[1:2:3]/", nullptr, "invalid IPv6 address"},
        {"http://exa<mple.com/", nullptr, "invalid domain character"},
        {"http://exa%25mple.com/", nullptr, "invalid domain character"},
        {"http://\xC2\xAD/", nullptr, "invalid international domain name"},
        {"http://xn--a.\xC3\x9F/", nullptr, "invalid international domain name"},
        {"sc://exa mple/", nullptr, "invalid host character"},
    };
    for (const Case& c : cases) {
        std::optional<Url> base;
        if (c.base != nullptr)
            base = Url::parse(c.base).value();
        const auto url = Url::parse(c.input, base ? &*base : nullptr);
        // The message after << is evaluated only when the assertion fails, that is when url holds
        // a value, so url->href() is valid there. ASSERT also guards the error() call that
        // follows.
        ASSERT_FALSE(url) << c.input << " parsed as " << url->href();
        EXPECT_EQ(url.error().text, c.message) << c.input;
    }
}

// The conformance data writes an absent and an empty query or fragment alike; the accessors
// keep them apart, and tell a null host from an empty one.
TEST(UrlAccessors, NullAndEmptyPartsStayApart) {
    const auto with_empty = Url::parse("http://h/p?#").value();
    EXPECT_EQ(with_empty.query(), "");
    EXPECT_EQ(with_empty.fragment(), "");

    const auto without = Url::parse("http://h/p").value();
    EXPECT_EQ(without.query(), std::nullopt);
    EXPECT_EQ(without.fragment(), std::nullopt);

    // A file URL has a host even when none is written, so it is empty and not null.
    const auto file = Url::parse("file:///tmp/x").value();
    EXPECT_EQ(file.host(), "");
    const auto opaque = Url::parse("mailto:someone@example.com").value();
    EXPECT_EQ(opaque.host(), std::nullopt);
    EXPECT_TRUE(opaque.has_opaque_path());
    EXPECT_FALSE(opaque.is_special());
    // One slash after the scheme gives a path of segments but no host, so a null host alone does
    // not mean an opaque path.
    const auto path_only = Url::parse("sc:/a/b").value();
    EXPECT_EQ(path_only.host(), std::nullopt);
    EXPECT_FALSE(path_only.has_opaque_path());
}

TEST(UrlAccessors, DefaultPortIsAbsentOtherPortsAreKept) {
    EXPECT_EQ(Url::parse("https://h:443/").value().port(), std::nullopt);
    // The port is compared as a number: 0443 is 443, the https default, and disappears.
    EXPECT_EQ(Url::parse("https://h:0443/").value().href(), "https://h/");
    EXPECT_EQ(Url::parse("https://h:8443/").value().port(), 8443);
    // Whether a port is dropped depends on the scheme. 443 is not the default of http, and "sc"
    // has no default at all, so its port 80 is kept below.
    EXPECT_EQ(Url::parse("http://h:443/").value().port(), 443);
    EXPECT_EQ(Url::parse("sc://h:80/").value().port(), 80);
}

// Malformed UTF-8 is read as U+FFFD, as a decoder would hand it to the parser.
TEST(UrlInput, MalformedUtf8BecomesReplacementCharacter) {
    // The literals are split because the "b" would otherwise be read as part of the \xFF escape.
    // Each malformed byte becomes U+FFFD, whose UTF-8 bytes EF BF BD are then percent-encoded.
    EXPECT_EQ(Url::parse("http://h/a\xFF"
                         "b?\xC3")
                  .value()
                  .href(),
              "http://h/a%EF%BF%BDb?%EF%BF%BD");
    // In a domain the replacement character is not allowed, so the same byte that a path tolerates
    // makes the whole parse fail.
    EXPECT_FALSE(
        Url::parse("http://a\xFF"
                   "b/"));
}

// The component set is not used by the parser itself; it must still be the userinfo set
// plus "$%&+,".
TEST(UrlPercentEncode, ComponentSetExtendsUserinfoSet) {
    // Going through string_view leaves out the terminating zero, which a loop over the literal
    // itself would also visit. Each character must be outside the userinfo set and inside the
    // component set, which shows that the second set adds it.
    for (const char c : std::string_view("$%&+,")) {
        EXPECT_FALSE(
            in_percent_encode_set(static_cast<unsigned char>(c), PercentEncodeSet::userinfo))
            << c;
        EXPECT_TRUE(
            in_percent_encode_set(static_cast<unsigned char>(c), PercentEncodeSet::component))
            << c;
    }
    std::string out;
    // The slash is encoded too, as %2F, and the two bytes of the accented letter are encoded one
    // by one.
    percent_encode_append(out, "a b/\xC3\xA9", PercentEncodeSet::component);
    EXPECT_EQ(out, "a%20b%2F%C3%A9");
}

}  // namespace
}  // namespace ventarol::base
