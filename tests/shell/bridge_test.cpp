/*
 * Checks the path of a command call from page to handler and back. A relay message is decoded, its
 * page address is compared with the one the webview shows, the origin is judged, and an admitted
 * call goes to the handler with a responder. The fixture supplies a judge and a handler that
 * record their inputs, so each test can tell how far a message got. Failures at any of these
 * stages reach the page as a JSON string through the same responder.
 */
#include "shell/bridge.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "test_support/app_double.hpp"

namespace ventarol::shell {
namespace {

using settings::GrantEntry;
using settings::Origin;

struct DecodeCase {
    std::string text;
    std::optional<RelayMessage> expected;  // nullopt: refused as malformed
};

TEST(RelayMessage, DecodesWhatTheRelayPostsAndRejectsAnythingElse) {
    // The arguments travel on as JSON text. Leaving them out gives "{}", while an explicit null
    // stays "null". The command name keeps its spaces and case. Refused inputs include
    // non-objects, a missing closing brace, a missing or non-string field, and a byte that is not
    // valid UTF-8.
    const std::vector<DecodeCase> cases = {
        {R"({"command":"versao_app","args":{"a":[1,"x"]},"url":"ventarol://localhost/"})",
         RelayMessage{"versao_app", R"({"a":[1,"x"]})", "ventarol://localhost/"}},
        {R"({"command":" Versao_App ","url":"https://x/"})",
         RelayMessage{" Versao_App ", "{}", "https://x/"}},
        {R"({"command":"c","args":null,"url":"https://x/"})",
         RelayMessage{"c", "null", "https://x/"}},
        {"", std::nullopt},
        {"[]", std::nullopt},
        {R"("text")", std::nullopt},
        {R"({"command":"c","args":{})", std::nullopt},
        {R"({"url":"https://x/"})", std::nullopt},
        {R"({"command":7,"url":"https://x/"})", std::nullopt},
        {R"({"command":"c","url":null})", std::nullopt},
        {"{\"command\":\"\xff\",\"url\":\"https://x/\"}", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto decoded = decode_relay_message(c.text);
        if (c.expected) {
            ASSERT_TRUE(decoded.has_value()) << decoded.error().text;
            EXPECT_EQ(*decoded, *c.expected);
        } else {
            EXPECT_FALSE(decoded.has_value());
        }
    }
}

TEST(Origin, LocalOnlyForTheLocalContentAddress) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"ventarol://localhost/index.html", true},      {"ventarol://localhost/", true},
        {"http://ventarol.localhost/", true},           {"https://ventarol.localhost/x", true},
        {"ventarol://other/index.html", false},         {"http://localhost/index.html", false},
        {"https://app.ventarol.com.br/", false},        {"https://xventarol.localhost/", false},
        {"https://ventarol.localhost.example/", false},
    };
    for (const auto& [text, local] : cases) {
        SCOPED_TRACE(text);
        const auto url = base::Url::parse(text);
        ASSERT_TRUE(url.has_value());
        const auto origin = origin_of(*url);
        EXPECT_EQ(origin.local, local);
        // An origin carries its URL exactly when it is remote, so code may read the URL only after
        // looking at local.
        EXPECT_EQ(origin.url.has_value(), !local);
        if (!local) {
            EXPECT_EQ(origin.url->href(), url->href());
        }
    }
}

// A bridge between a judge and a handler that record what they see.
class BridgeTest : public ::testing::Test {
  protected:
    // Holds copies because the judge receives views that need not outlive the call.
    struct JudgeCall {
        std::string command, window, webview;
        Origin origin;
    };

    // Both callbacks capture the fixture and read admit and handler when they are called, so a
    // test may set these before or after making the bridge. The bridge must not be used after the
    // fixture is gone.
    Bridge make_bridge() {
        return Bridge{
            [this](std::string_view command, std::string_view window, std::string_view webview,
                   const Origin& origin) -> std::optional<std::vector<GrantEntry>> {
                judged.push_back(
                    {std::string{command}, std::string{window}, std::string{webview}, origin});
                if (!admit) {
                    return std::nullopt;
                }
                // A single grant, which the handler later sees as an access list of size one.
                return std::vector<GrantEntry>{GrantEntry{{true, std::nullopt}, {"main"}, {}}};
            },
            [this](CommandCall& call) {
                handled.push_back(call.name);
                arguments.push_back(call.arguments);
                webviews.push_back(call.webview_label);
                access_sizes.push_back(call.access.size());
                return handler(call);
            }};
    }

    // Delivers `message` from a page showing `current_url` and returns what the page got.
    std::optional<CommandResult> deliver(const std::string& message,
                                         const std::string& current_url) {
        // Stays empty if no answer arrives before the delivery returns, so callers can tell
        // silence from a failure.
        std::optional<CommandResult> answer;
        make_bridge().deliver(message, CallSite{"main", "main", current_url}, app,
                              Responder{[&](CommandResult r) { answer = std::move(r); }});
        return answer;
    }

    static std::string message(std::string_view command, std::string_view url) {
        return nlohmann::json{{"command", command}, {"args", {{"k", 1}}}, {"url", url}}.dump();
    }

    AppHandle app{std::make_shared<test_support::FakeApp>()};
    bool admit = true;
    // By default the call is recorded but not claimed, which the bridge turns into a "not found"
    // failure.
    std::function<bool(CommandCall&)> handler = [](CommandCall&) { return false; };
    std::vector<JudgeCall> judged;
    std::vector<std::string> handled, arguments, webviews;
    std::vector<std::size_t> access_sizes;
};

TEST_F(BridgeTest, RefusedCallNeverReachesTheHandlerAndNamesTheCommandAsSent) {
    admit = false;
    const auto answer = deliver(message(" Versao_App", "https://app.ventarol.com.br/a?b#c"),
                                "https://app.ventarol.com.br/a?b#c");
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok);
    // The two spaces are the one in the fixed text and the one that begins the name as sent.
    EXPECT_EQ(answer->json, R"("Command  Versao_App not allowed by ACL")");
    EXPECT_TRUE(handled.empty());
    ASSERT_EQ(judged.size(), 1u);
    EXPECT_EQ(judged[0].command, " Versao_App");
    EXPECT_EQ(judged[0].window, "main");
    EXPECT_FALSE(judged[0].origin.local);
    EXPECT_EQ(judged[0].origin.url->href(), "https://app.ventarol.com.br/a?b#c");
}

TEST_F(BridgeTest, PageAddressThatDiffersFromTheWebViewsIsRefusedUnjudged) {
    // The third pair is equal on both sides but is no URL, so agreement of the two texts is not
    // sufficient. In the second pair a message claims the local page while a remote page is
    // showing.
    for (const auto& [relayed, shown] : std::vector<std::pair<std::string, std::string>>{
             {"https://app.ventarol.com.br/", "https://evil.example/"},
             {"ventarol://localhost/index.html", "https://app.ventarol.com.br/"},
             {"not a url", "not a url"},
             {"https://app.ventarol.com.br/", ""},
         }) {
        SCOPED_TRACE(relayed + " / " + shown);
        const auto answer = deliver(message("versao_app", relayed), shown);
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(answer->ok);
        EXPECT_EQ(answer->json, R"("Command versao_app not allowed by ACL")");
    }
    // The judge would have admitted these calls, as admit is still true. An empty list proves that
    // the address check comes first and is what refused them.
    EXPECT_TRUE(judged.empty());
    EXPECT_TRUE(handled.empty());
}

TEST_F(BridgeTest, AdmittedCallReachesTheHandlerWhichMayAnswerLater) {
    Responder kept;
    handler = [&](CommandCall& call) {
        // Taking the responder out of the call lets the answer outlive the handler; returning true
        // tells the bridge that the call is taken care of.
        kept = std::move(call.responder);
        return true;
    };
    std::optional<CommandResult> answer;
    make_bridge().deliver(message("versao_app", "ventarol://localhost/index.html"),
                          CallSite{"main", "main", "ventarol://localhost/index.html"}, app,
                          Responder{[&](CommandResult r) { answer = std::move(r); }});
    ASSERT_EQ(handled, std::vector<std::string>{"versao_app"});
    EXPECT_EQ(arguments[0], R"({"k":1})");
    EXPECT_EQ(webviews[0], "main");
    EXPECT_EQ(access_sizes[0], 1u);
    ASSERT_EQ(judged.size(), 1u);
    EXPECT_TRUE(judged[0].origin.local);
    // Nothing has been answered so far: the bridge must not respond by itself once the handler has
    // claimed the call.
    EXPECT_FALSE(answer.has_value());

    // The temporary bridge no longer exists at this point, so the responder has to work without
    // it.
    kept.respond(CommandResult::success(R"("1.0.3")"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->json, R"("1.0.3")");
}

TEST_F(BridgeTest, UnhandledCallFailsAsNotFound) {
    const auto answer =
        deliver(message("Versao_app ", "ventarol://localhost/"), "ventarol://localhost/");
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok);
    // The trailing space of the name is kept, giving two spaces before "not found". The wording
    // differs from a refusal because this call was admitted and then left unclaimed.
    EXPECT_EQ(answer->json, R"("Command Versao_app  not found")");
}

TEST_F(BridgeTest, MalformedMessageFailsWithoutJudging) {
    const auto answer = deliver("{", "ventarol://localhost/");
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok);
    // The wording of the decoding error is left open; what counts is that the page gets a valid
    // JSON string.
    EXPECT_TRUE(nlohmann::json::parse(answer->json).is_string());
    EXPECT_TRUE(judged.empty());
}

TEST(JsonString, ErrorTextReachesThePageUnchanged) {
    // Mixes characters that JSON must escape (quotes, newline, tab, backslash, a control
    // character) with accented letters, then parses the result back to prove that nothing is lost.
    const std::string text = "The \"manifest\" said:\nline two\twith \\ and \x01 and ção";
    const auto json = json_string(text);
    EXPECT_EQ(json.find('\n'), std::string::npos);  // one JSON string on one line
    EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), text);
    // Invalid UTF-8 is replaced rather than ending the process.
    EXPECT_TRUE(nlohmann::json::parse(json_string("bad \xc3")).is_string());
}

}  // namespace
}  // namespace ventarol::shell
