// Release manifests as the update check judges them: decoding, the newer-version rule and the
// platform choice, for a program at 1.0.3 on windows / x86_64 / nsis.

#include "update/manifest.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support/document_kinds.hpp"
#include "update/platform_choice.hpp"
#include "update/update_rule.hpp"

namespace ventarol::update {
namespace {

// Runs manifest texts through the steps of an update check without any network: read the JSON,
// decode the members, compare versions, choose the platform entry. The helper judge chains these
// steps and turns the first one that stops into a short text, so most rules can be written as
// tables of body and expected text. The remaining tests call the reader directly, to compare it
// with the JSON library and to probe its nesting limit. Unless a test passes another identity,
// platform entries are chosen for this one, which looks up "windows-x86_64-nsis" and then
// "windows-x86_64".
const PlatformIdentity kWindows{"windows", "x86_64", "nsis"};

// For literals known to be good: value() throws on a text that is not a version.
base::Version version(std::string_view text) {
    return base::Version::parse(text).value();
}

// "decode error: TEXT", "choice error: TEXT", "no update" or "update VERSION URL SIGNATURE".
std::string judge(std::string_view body, std::string_view current = "1.0.3",
                  bool allow_downgrades = false,
                  const std::optional<std::string>& target = std::nullopt,
                  const PlatformIdentity& platform = kWindows) {
    // Each stage runs only when the one before it succeeded, so the answer names the first stage
    // that stopped. Text that is not JSON at all has its own answer, "not json", kept apart from
    // JSON that is no manifest.
    auto document = parse_manifest_document(body);
    if (!document) {
        return "not json";
    }
    auto manifest = decode_manifest(*document);
    if (!manifest) {
        return "decode error: " + manifest.error().text;
    }
    // The version is judged before the platform choice, so a manifest for 1.0.3 with an empty
    // "platforms" gives "no update" rather than a choice error.
    if (!is_update(manifest->version, version(current), allow_downgrades)) {
        return "no update";
    }
    // With no `target` the fallback keys of `platform` are tried in order; with one, that key
    // alone is looked up.
    auto entry = choose_platform(*manifest, platform, target);
    if (!entry) {
        return "choice error: " + entry.error().text;
    }
    // An empty signature leaves the answer ending in a space, which the row for an empty signature
    // expects.
    return "update " + manifest->version.to_string() + " " + entry->url.href() + " " +
           entry->signature;
}

struct Case {
    const char* what;
    const char* body;
    const char* expected;
};

constexpr const char* kFlat104 =
    R"({"version":"1.0.4","url":"https://x.test/a.exe","signature":"S"})";

TEST(ManifestTest, DecodesAndJudgesManifests) {
    // Rows that end in an error also fix which problem is reported first. {"version":"1.0.4"}
    // lacks both url and signature, and url is the one named. {"version":5} lacks them too, but
    // its type error comes earlier. The row with 1.0.3+1 is an update over 1.0.3 because build
    // metadata takes part in the ordering here, although Semantic Versioning leaves it out of
    // precedence. Platform entries are decoded strictly, used or not, so an empty "other" entry
    // fails the whole manifest.
    const Case cases[] = {
        {"flat form, newer", kFlat104, "update 1.0.4 https://x.test/a.exe S"},
        {"leading v dropped",
         R"({"version":"v1.0.4","url":"https://x.test/a.exe","signature":"S"})",
         "update 1.0.4 https://x.test/a.exe S"},
        {"several leading v dropped",
         R"({"version":"vv1.0.4","url":"https://x.test/a.exe","signature":"S"})",
         "update 1.0.4 https://x.test/a.exe S"},
        {"same version", R"({"version":"1.0.3","url":"https://x.test/a","signature":"S"})",
         "no update"},
        {"older version", R"({"version":"1.0.2","url":"https://x.test/a","signature":"S"})",
         "no update"},
        {"build metadata sorts above none",
         R"({"version":"1.0.3+1","url":"https://x.test/a","signature":"S"})",
         "update 1.0.3+1 https://x.test/a S"},
        {"pre-release of the next patch",
         R"({"version":"1.0.4-rc.1","url":"https://x.test/a","signature":"S"})",
         "update 1.0.4-rc.1 https://x.test/a S"},
        {"name stands for version", R"({"name":"1.0.4","url":"https://x.test/a","signature":"S"})",
         "update 1.0.4 https://x.test/a S"},
        {"name and version together",
         R"({"name":"1.0.4","version":"1.0.4","url":"https://x.test/a","signature":"S"})",
         "decode error: duplicate field `version`"},
        {"version twice",
         R"({"version":"1.0.4","version":"1.0.5","url":"https://x.test/a","signature":"S"})",
         "decode error: duplicate field `version`"},
        {"notes twice",
         R"({"version":"1.0.4","notes":"a","notes":"b","url":"https://x.test/a","signature":"S"})",
         "decode error: duplicate field `notes`"},
        {"unknown members and null notes ignored",
         R"({"version":"1.0.4","notes":null,"extra":[1,{}],"extra":5,"url":"https://x.test/a","signature":"S"})",
         "update 1.0.4 https://x.test/a S"},
        {"no version", R"({"url":"https://x.test/a","signature":"S"})",
         "decode error: missing field `version`"},
        {"null version", R"({"version":null,"url":"https://x.test/a","signature":"S"})",
         "decode error: invalid type: null, expected a string"},
        {"integer version", R"({"version":5})",
         "decode error: invalid type: integer `5`, expected a string"},
        {"array notes", R"({"version":"1.0.4","notes":[1]})",
         "decode error: invalid type: sequence, expected a string"},
        {"platforms not an object", R"({"version":"1.0.4","platforms":"x"})",
         "decode error: invalid type: string \"x\", expected a map"},
        {"not an object", R"([1,2])",
         "decode error: invalid type: sequence, expected a release manifest object"},
        {"flat form without signature", R"({"version":"1.0.4","url":"https://x.test/a"})",
         "decode error: the `signature` field was not set on the updater response"},
        {"flat form without url and signature", R"({"version":"1.0.4"})",
         "decode error: the `url` field was not set on the updater response"},
        {"flat form with null url", R"({"version":"1.0.4","url":null,"signature":"S"})",
         "decode error: the `url` field was not set on the updater response"},
        {"empty signature is only tested for presence",
         R"({"version":"1.0.4","url":"https://x.test/a","signature":""})",
         "update 1.0.4 https://x.test/a "},
        {"both platform keys: installer-specific first",
         R"({"version":"1.0.4","platforms":{
              "windows-x86_64":{"url":"https://x.test/plain","signature":"P"},
              "windows-x86_64-nsis":{"url":"https://x.test/nsis","signature":"N"}}})",
         "update 1.0.4 https://x.test/nsis N"},
        {"only the plain key",
         R"({"version":"1.0.4","platforms":{
              "linux-x86_64":{"url":"https://x.test/l","signature":"L"},
              "windows-x86_64":{"url":"https://x.test/plain","signature":"P"}}})",
         "update 1.0.4 https://x.test/plain P"},
        {"neither key",
         R"({"version":"1.0.4","platforms":{"darwin-aarch64":{"url":"https://x.test/d","signature":"D"}}})",
         "choice error: None of the fallback platforms `[\"windows-x86_64-nsis\", "
         "\"windows-x86_64\"]` were found in the response `platforms` object"},
        {"platforms win over the flat pair",
         R"({"version":"1.0.4","url":"https://x.test/flat","signature":"F",
             "platforms":{"windows-x86_64":{"url":"https://x.test/plain","signature":"P"}}})",
         "update 1.0.4 https://x.test/plain P"},
        {"platforms null is the flat form",
         R"({"version":"1.0.4","platforms":null,"url":"https://x.test/flat","signature":"F"})",
         "update 1.0.4 https://x.test/flat F"},
        {"entry without url",
         R"({"version":"1.0.4","platforms":{"windows-x86_64":{"signature":"P"}}})",
         "decode error: missing field `url`"},
        {"entry without signature",
         R"({"version":"1.0.4","platforms":{"windows-x86_64":{"url":"https://x.test/a"}}})",
         "decode error: missing field `signature`"},
        {"entry with url twice",
         R"({"version":"1.0.4","platforms":{"windows-x86_64":{"url":"https://x.test/a","url":"https://x.test/b","signature":"P"}}})",
         "decode error: duplicate field `url`"},
        {"entry that is no object", R"({"version":"1.0.4","platforms":{"windows-x86_64":true}})",
         "decode error: invalid type: boolean `true`, expected a platform entry object"},
        {"an unused entry must still decode",
         R"({"version":"1.0.4","platforms":{"other":{},"windows-x86_64":{"url":"https://x.test/a","signature":"P"}}})",
         "decode error: missing field `url`"},
        {"members fail in written order", R"({"notes":1.5,"version":5})",
         "decode error: invalid type: floating point `1.5`, expected a string"},
        {"no update is decided before the platform choice", R"({"version":"1.0.3","platforms":{}})",
         "no update"},
    };
    // A failed row does not stop the loop, so one run reports every row that is wrong, each with
    // its description.
    for (const Case& c : cases) {
        EXPECT_EQ(judge(c.body), c.expected) << c.what;
    }
}

// A repeated member fails where its second sighting stands in written order: a bad value
// written before it is reported first, and a repeat comes before the value it carries.
TEST(ManifestTest, ReportsRepeatsInWrittenOrder) {
    // `expected` is a string rather than a literal because one row joins the URL parser's own
    // message to it at run time.
    struct Row {
        const char* what;
        const char* body;
        std::string expected;
    };
    // In {"version":5,"version":"1.0.4"} the 5 is read first and gives the type error. In
    // {"version":"1.0.4","version":5} the second name is refused before its 5 is looked at, so the
    // repeat is reported. "name" counts as a second sighting of "version" in the same way. An
    // empty name is just an unknown member, and unknown members may repeat.
    const Row rows[] = {
        {"bad value before the repeat", R"({"version":5,"version":"1.0.4"})",
         "decode error: invalid type: integer `5`, expected a string"},
        {"repeat before a bad value", R"({"version":"1.0.4","version":5})",
         "decode error: duplicate field `version`"},
        {"repeat through the second name, before its bad value", R"({"version":"1.0.4","name":5})",
         "decode error: duplicate field `version`"},
        {"first of two urls is bad", R"({"version":"1.0.4","url":"x","url":"https://x.test/a"})",
         "decode error: " + base::Url::parse("x").error().text},
        {"bad entry value before its repeat",
         R"({"version":"1.0.4","platforms":{"k":{"signature":5,"signature":"S"}}})",
         "decode error: invalid type: integer `5`, expected a string"},
        {"an empty name is no second name",
         R"({"":"x","version":"1.0.4","":1,"url":"https://x.test/a","signature":"S"})",
         "update 1.0.4 https://x.test/a S"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(judge(row.body), row.expected) << row.what;
    }
}

// Errors that come from the version, URL and date parsers: the text is theirs, unchanged.
TEST(ManifestTest, PassesParserMessagesThrough) {
    // The expected text is asked of the parser, so this test holds if the parser's wording changes
    // and fails only if decoding alters it.
    const auto url_error = base::Url::parse("/relative").error().text;
    EXPECT_EQ(judge(R"({"version":"1.0.4","url":"/relative","signature":"S"})"),
              "decode error: " + url_error);

    // The manifest says "v1.0" but the expected message is the one for "1.0", because the leading
    // v is dropped before the version is parsed.
    const auto version_error = base::Version::parse("1.0").error().text;
    EXPECT_EQ(judge(R"({"version":"v1.0"})"), "decode error: " + version_error);

    // Unlike the URL and version messages, a date error gets the prefix "invalid value for
    // `pub_date`: " in front of the parser's text.
    const auto month_error = base::parse_rfc3339("2024-13-01T12:00:00Z").error().text;
    EXPECT_EQ(judge(R"({"version":"1.0.4","pub_date":"2024-13-01T12:00:00Z",)"
                    R"("url":"https://x.test/a","signature":"S"})"),
              "decode error: invalid value for `pub_date`: " + month_error);
    // The date is judged before the flat form's members.
    EXPECT_EQ(judge(R"({"version":"1.0.4","pub_date":"2024-13-01T12:00:00Z"})"),
              "decode error: invalid value for `pub_date`: " + month_error);

    // A bad top-level URL fails even when "platforms" makes it unused.
    EXPECT_EQ(judge(R"({"version":"1.0.4","url":"/relative","platforms":{}})"),
              "decode error: " + url_error);
}

TEST(ManifestTest, ReadsNotesAndDate) {
    auto document = parse_manifest_document(
        R"({"version":"1.0.4","notes":"Correções","pub_date":"2024-05-01T09:00:00-03:00",)"
        R"("url":"https://x.test/a","signature":"S"})");
    // These checks must be fatal, because the lines after them dereference the result.
    ASSERT_TRUE(document);
    auto manifest = decode_manifest(*document);
    ASSERT_TRUE(manifest) << manifest.error().text;
    EXPECT_EQ(manifest->notes, "Correções");
    ASSERT_TRUE(manifest->pub_date);
    // The written offset is kept: 09:00:00-03:00 is not turned into the same instant in UTC,
    // 12:00:00Z.
    EXPECT_EQ(manifest->pub_date->to_string(), "2024-05-01T09:00:00-03:00");
}

// The document keeps every member as written; the raw manifest is the value any JSON reader
// gives, where the last of a repeated name stands, with the number kinds kept apart.
TEST(ManifestTest, RawManifestIsThePlainJsonValue) {
    // The first body shows the two views of a repeat: the document still holds "b" twice in
    // written order, while the raw manifest is {"a":2,"b":3}. The second mixes integer and float
    // spellings and includes 18446744073709551615, the largest unsigned 64-bit value. The last two
    // have no object at the top, which the reader allows; only decoding insists on one.
    const char* bodies[] = {
        R"({"b":1,"a":2,"b":3})",
        R"({"version":"1.0.4","x":{"k":[1,-2,1.0,2.5e-3,18446744073709551615],"k":null},"y":[{},[]]})",
        R"(["\u00e9\ud83d\ude00",true,false,"",{"":{"":0}}])",
        R"("text")",
    };
    for (const char* body : bodies) {
        auto document = parse_manifest_document(body);
        ASSERT_TRUE(document) << body;
        // Compares the dumped text because the library's == takes the integer 1 and the float 1.0
        // as equal, while their dumps differ.
        EXPECT_EQ(raw_manifest(*document).dump(), nlohmann::json::parse(body).dump()) << body;
    }
    // Dumping the document itself must give back the body exactly, both "b" members included.
    EXPECT_EQ(parse_manifest_document(bodies[0])->dump(), bodies[0]);
}

// The reader takes exactly the texts the JSON library takes and reads the same values from
// them: each case is checked against the library itself (whose own reader, given the member
// list, also keeps repeated names), so the table cannot drift from it.
TEST(ManifestTest, ReadsTextsAsTheJsonLibraryDoes) {
    // `text` is a std::string so that it can hold zero bytes; those rows pass a length, since a
    // plain literal would be cut at the first zero.
    struct Text {
        const char* what;
        std::string text;
        bool accepted;
    };
    // Number rows sit on both sides of a limit. 18446744073709551615 still fits an unsigned 64-bit
    // integer and one more becomes a float. 1000e-330 is 1e-327, too small for a double, so it
    // reads as zero, while 1E400 is too large and is refused. Digits and exponent have to be
    // weighed together: "0." with 400 zeros and then "1e400" is 10^-401 times 10^400, or 0.1, and
    // 400 nines with e-800 come to about 1e-400, which is zero.
    const Text texts[] = {
        {"whitespace of all four kinds", " \t\r\n{ \"a\" : [ 1 , 2 ] }\n", true},
        {"form feed is not whitespace", "\f1", false},
        {"vertical tab is not whitespace", "1\v", false},
        {"no-break space is not whitespace", "[\xC2\xA0]", false},
        {"byte-order mark", "\xEF\xBB\xBF{}", true},
        {"byte-order mark only", "\xEF\xBB\xBF", false},
        {"byte-order mark after whitespace", " \xEF\xBB\xBF{}", false},
        {"byte-order mark cut short", "\xEF\xBB{}", false},
        {"literals", "[true,false,null]", true},
        {"literal cut short", "tru", false},
        {"literal in capitals", "True", false},
        {"literal run on", "nullx", false},
        {"two values", "1 2", false},
        {"trailing comma in array", "[1,]", false},
        {"trailing comma in object", R"({"a":1,})", false},
        {"name not a string", "{a:1}", false},
        {"missing colon", R"({"a" 1})", false},
        {"unclosed array", "[1", false},
        {"NUL ends the text", std::string("{} \0 trailing", 12), true},
        {"NUL in place of a value", std::string("[\0]", 3), false},
        {"empty", "", false},
        {"unsigned and signed integers", "[0,-0,18446744073709551615,-9223372036854775808]", true},
        {"integers past 64 bits become floats",
         "[18446744073709551616,-9223372036854775809,100000000000000000000000]", true},
        {"floats", "[1.0,-0.0,0.5e1,1E2,1e+2,1e-2,2.2250738585072011e-308,4.9e-324]", true},
        {"floats too small become zero", "[1e-400,-1e-400,0.0000001e-330,1000e-330]", true},
        {"float too large", "1E400", false},
        {"negative float too large", "[-1e400]", false},
        {"float too large by its digits", std::string(400, '9') + ".5", false},
        {"float too small by its digits", "-0." + std::string(400, '0') + "1", true},
        {"float too small in spite of its digits", std::string(400, '9') + "e-800", true},
        {"float in range with a far exponent", "0." + std::string(400, '0') + "1e400", true},
        {"zero with a huge exponent", "[0e99999999999999999999,-0.0E-99999999999999999999]", true},
        {"leading zero", "01", false},
        {"leading plus", "+1", false},
        {"bare minus", "-", false},
        {"point without digits", "[1.]", false},
        {"point first", ".5", false},
        {"exponent without digits", "1e+", false},
        {"hexadecimal", "0x10", false},
        {"infinity written out", "Infinity", false},
        {"escapes", R"(["\"\\\/\b\f\n\r\t","\u0000\u001f\u00e9\u20AC\uffff"])", true},
        {"surrogate pair", R"("\ud83d\ude00\uDBFF\uDFFF")", true},
        {"lone high surrogate", R"("\ud83d")", false},
        {"high surrogate then a character", R"("\ud83dx")", false},
        {"high surrogate then another", R"("\ud83d\ud83d")", false},
        {"lone low surrogate", R"("\ude00")", false},
        {"short \\u", R"("\u12")", false},
        {"\\u with a bad digit", R"("\u12g4")", false},
        {"unknown escape", R"("\a")", false},
        {"escaped single quote", R"("\'")", false},
        {"control character raw", "\"a\tb\"", false},
        {"unit separator raw", "\"\x1F\"", false},
        {"delete raw", "\"\x7F\"", true},
        {"unclosed string", "\"abc", false},
        {"UTF-8 of every length",
         "\"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\"",
         true},
        {"overlong two-byte form", "\"\xC1\xBF\"", false},
        {"overlong three-byte form", "\"\xE0\x9F\xBF\"", false},
        {"overlong four-byte form", "\"\xF0\x8F\xBF\xBF\"", false},
        {"encoded surrogate", "\"\xED\xA0\x80\"", false},
        {"above U+10FFFF", "\"\xF4\x90\x80\x80\"", false},
        {"lead byte of no sequence", "\"\xF5\x80\x80\x80\"", false},
        {"continuation byte alone", "\"\x80\"", false},
        {"sequence cut short", "\"\xE2\x82\"", false},
        {"sequence cut by the end", "\"\xE2\x82", false},
        {"bad continuation byte", "\"\xE2\x28\xA1\"", false},
        {"raw UTF-8 in a name", "{\"\xC3\xA9\":1}", true},
        {"repeated names kept in order", R"({"b":1,"a":{},"b":[],"a":"x"})", true},
    };
    for (const Text& text : texts) {
        // Names the row in every failure below, including the ASSERT lines, which carry no message
        // of their own.
        SCOPED_TRACE(text.what);
        // Checks the table against the library before the reader is tried, so a wrong `accepted`
        // shows up as a mistake in the row and not in the reader. A failure here or at the next
        // ASSERT ends the test at that row.
        ASSERT_EQ(nlohmann::json::accept(text.text), text.accepted);
        const auto document = parse_manifest_document(text.text);
        ASSERT_EQ(document.has_value(), text.accepted);
        if (document) {
            // Compares through with_kinds because plain equality would let an integer pass for a
            // float of the same value. The arguments nullptr and false ask the library for no
            // callback and no exceptions.
            EXPECT_EQ(test_support::with_kinds(*document),
                      test_support::with_kinds(ManifestDocument::parse(text.text, nullptr, false)));
            // The document keeps repeated names and the plain JSON value keeps only the last, so
            // this second comparison covers the step from one to the other.
            EXPECT_EQ(raw_manifest(*document).dump(), nlohmann::json::parse(text.text).dump());
        }
    }
}

// The bound is on the depth at any one point: deep siblings side by side are fine.
TEST(ManifestTest, NestingBoundCountsOpenArraysAndObjects) {
    // Builds a text with exactly `depth` containers open around a 0, objects at even levels and
    // arrays at odd ones, so that both kinds count towards the limit. nested(3) gives
    // {"a":[{"a":0}]}.
    const auto nested = [](std::size_t depth) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) {
            text += i % 2 == 0 ? R"({"a":)" : "[";
        }
        text += "0";
        // Closes from the innermost level outwards. The index runs from `depth` down to 1 and is
        // used as i - 1, because an unsigned counter tested for >= 0 would wrap round and never
        // stop.
        for (std::size_t i = depth; i > 0; --i) {
            text += (i - 1) % 2 == 0 ? "}" : "]";
        }
        return text;
    };
    // One level below the limit, so the array around it on the next line brings the depth to
    // exactly the limit. The two siblings together open nearly twice as many containers as the
    // limit, which passes because the first is closed before the second begins.
    const std::string deepest = nested(kMaxManifestNesting - 1);
    EXPECT_TRUE(parse_manifest_document("[" + deepest + "," + deepest + "]"));
    EXPECT_TRUE(parse_manifest_document(nested(kMaxManifestNesting)));
    EXPECT_FALSE(parse_manifest_document(nested(kMaxManifestNesting + 1)));
    // The first sibling is within the limit, but the second adds the outer array to a full depth
    // and ends one level too deep. Closing the first must not leave spare room for the second.
    EXPECT_FALSE(parse_manifest_document("[" + deepest + "," + nested(kMaxManifestNesting) + "]"));
}

// A valid object followed by other text is refused as a whole, so a body cannot pass on the
// strength of its beginning.
TEST(ManifestTest, RefusesBodiesThatAreNotJson) {
    EXPECT_EQ(judge("<html><body>Not found</body></html>"), "not json");
    EXPECT_EQ(judge(""), "not json");
    EXPECT_EQ(judge(R"({"version":"1.0.4"} trailing)"), "not json");
}

// With downgrades allowed any difference from the current version counts, in either direction and
// even in build metadata alone; only an equal version gives "no update".
TEST(ManifestTest, DowngradesAllowedTakeAnyDifferentVersion) {
    const std::string older = R"({"version":"1.0.2","url":"https://x.test/a","signature":"S"})";
    const std::string build = R"({"version":"1.0.3+7","url":"https://x.test/a","signature":"S"})";
    const std::string same = R"({"version":"1.0.3","url":"https://x.test/a","signature":"S"})";
    EXPECT_EQ(judge(older, "1.0.3", true), "update 1.0.2 https://x.test/a S");
    EXPECT_EQ(judge(build, "1.0.3+9", true), "update 1.0.3+7 https://x.test/a S");
    EXPECT_EQ(judge(same, "1.0.3", true), "no update");
    // Same pair as above with downgrades off: 1.0.3+7 sorts below 1.0.3+9, so it is older and is
    // not offered.
    EXPECT_EQ(judge(build, "1.0.3+9", false), "no update");
}

TEST(ManifestTest, PlatformKeysFollowTheIdentityAndTheOverride) {
    const std::string body = R"({"version":"1.0.4","platforms":{
        "windows-x86_64-nsis":{"url":"https://x.test/nsis","signature":"N"},
        "linux-x86_64":{"url":"https://x.test/linux","signature":"L"},
        "custom":{"url":"https://x.test/custom","signature":"C"}}})";
    // The override alone is looked up, even when a fallback key would match.
    EXPECT_EQ(judge(body, "1.0.3", false, "custom"), "update 1.0.4 https://x.test/custom C");
    // An override that matches nothing is an error, even though the body holds
    // "windows-x86_64-nsis" and the default identity would have found it. The message names the
    // override instead of listing fallback keys.
    EXPECT_EQ(judge(body, "1.0.3", false, "windows"),
              "choice error: the platform `windows` was not found in the response `platforms` "
              "object");
    // An unknown installer kind leaves out the installer-specific key.
    const PlatformIdentity linux_unknown{"linux", "x86_64", "unknown"};
    // For a known kind the list would start with the longer key, such as "windows-x86_64-nsis";
    // here only system and architecture remain.
    EXPECT_EQ(fallback_platform_keys(linux_unknown), std::vector<std::string>{"linux-x86_64"});
    EXPECT_EQ(judge(body, "1.0.3", false, std::nullopt, linux_unknown),
              "update 1.0.4 https://x.test/linux L");
    // The key uses the identity's own word, "macos-aarch64". A manifest that spells the system
    // "darwin" would not match it, since the names are not translated.
    const PlatformIdentity mac{"macos", "aarch64", "unknown"};
    EXPECT_EQ(judge(body, "1.0.3", false, std::nullopt, mac),
              "choice error: None of the fallback platforms `[\"macos-aarch64\"]` were found in "
              "the response `platforms` object");
}

}  // namespace
}  // namespace ventarol::update
