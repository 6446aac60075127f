// The update check against the scripted HTTPS test server: the endpoint loop's rules, what the
// server receives, and the available update that a good manifest gives.

#include "update/check.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/async/task.hpp"
#include "http/client.hpp"
#include "http/io_loop.hpp"
#include "test_support/test_server.hpp"
#include "update/manifest.hpp"

namespace ventarol::update {
namespace {

using nlohmann::json;
using test_support::TestServer;

// Nothing listens on port 1 of the loopback address: the connection is refused at once.
constexpr const char* kUnreachable = "https://127.0.0.1:1/latest.json";

// Builds a route that serves a flat manifest with the given version. `extra` is pasted unescaped
// just before the closing brace, so it must be empty or begin with a comma, as `,"pub_date":"..."`
// does for "/month13".
json manifest_route(std::string_view version, std::string_view extra = "") {
    return {{"body", std::string{R"({"version":")"} + std::string{version} +
                         R"(","url":"https://dl.test/app.exe","signature":"U0lH")" +
                         std::string{extra} + "}"}};
}

// One server for the whole suite (it makes its certificates when it starts); each test looks
// only at the requests made since it began.
class CheckTest : public ::testing::Test {
  protected:
    // The server is started once here and shared, so its request log keeps growing from test to
    // test.
    static void SetUpTestSuite() { server_ = std::make_unique<TestServer>(routes()); }
    static void TearDownTestSuite() { server_.reset(); }
    // Remembers how long the shared log already is, so that requests made by earlier tests are not
    // counted as this test's own.
    void SetUp() override { first_request_ = server_->requests().size(); }

    // Versions are chosen around the 1.0.3 that updater_for sets: "/newer" is an update and
    // "/same" is not. "/huge" serves 5 << 20 = 5,242,880 bytes, past the 4 MiB (4,194,304) that
    // the check accepts. "/missing" is left out on purpose, because a test needs a path that has
    // no route.
    static json routes() {
        return json{
            {"/204", {{"status", 204}}},
            {"/500", {{"status", 500}, {"body", "oops"}}},
            {"/newer", manifest_route("1.0.4")},
            {"/same", manifest_route("1.0.3")},
            {"/month13", manifest_route("1.0.4", R"(,"pub_date":"2024-13-01T00:00:00Z")")},
            {"/html", {{"body", "<!doctype html><html><body>Entrar</body></html>"}}},
            {"/redirect-to-http",
             {{"status", 302}, {"headers", {{"Location", "{http}/newer"}}}, {"body", ""}}},
            {"/huge", {{"body_size", 5 << 20}}},
            {"/full", {{"body", full_manifest().dump()}}},
        };
    }

    // Holds three different url and signature pairs, so a test can tell whether the flat pair, the
    // plain key or the nsis key was picked. The members "channel" and "size" are there to show
    // that the raw manifest keeps what the check itself has no use for. The same value is served
    // by "/full" and compared against the result.
    static json full_manifest() {
        return {
            {"name", "v1.1.0"},
            {"notes", "Novidades"},
            {"pub_date", "2024-05-01T12:00:00Z"},
            {"url", "https://dl.test/flat.exe"},
            {"signature", "RkxBVA=="},
            {"platforms",
             {{"windows-x86_64", {{"url", "https://dl.test/plain.exe"}, {"signature", "UExBSU4="}}},
              {"windows-x86_64-nsis",
               {{"url", "https://dl.test/setup.exe"}, {"signature", "TlNJUw=="}, {"size", 5}}}}},
            {"channel", "stable"},
        };
    }

    static std::string url(std::string_view path) { return server_->url(path); }

    Updater updater_for(std::vector<std::string> endpoints) const {
        Updater updater;
        updater.app_name = "Ventarol";
        updater.current_version = base::Version::parse("1.0.3").value();
        for (const auto& endpoint : endpoints) {
            // value() throws when an endpoint does not parse, so even a template with placeholders
            // such as {{target}} must be a valid URL before they are filled in.
            updater.config.endpoints.push_back(base::Url::parse(endpoint).value());
        }
        updater.config.pubkey = "KEY";
        // With this identity the key "windows-x86_64-nsis" is looked up before "windows-x86_64".
        updater.platform = PlatformIdentity{"windows", "x86_64", "nsis"};
        updater.program_args = {"--flag"};
        // The server's certificates are signed by its own throwaway CA, so without this file the
        // https requests would fail before any rule under test is reached.
        updater.ca_file = server_->ca_file();
        return updater;
    }

    base::Result<std::optional<AvailableUpdate>> check(const Updater& updater) {
        // Blocks the test until the check has finished, so the log can be read right after it
        // returns.
        return base::async::block_on(check_for_update(updater, loop));
    }

    // The requests the server received since the test (or the last call) began.
    std::vector<json> new_requests() {
        // Takes the log's tail and moves the mark to its end, so each call uses up what it
        // returns. If the mark is 7 and the log holds 9 entries, entries 7 and 8 come back and the
        // next call starts at 9.
        auto all = server_->requests();
        std::vector<json> fresh(all.begin() + static_cast<std::ptrdiff_t>(first_request_),
                                all.end());
        first_request_ = all.size();
        return fresh;
    }

    // Reads through new_requests and so moves the mark too: call one or the other for the same
    // requests, not both.
    std::vector<std::string> new_paths() {
        std::vector<std::string> paths;
        for (const json& request : new_requests()) {
            paths.push_back(request.at("path").get<std::string>());
        }
        return paths;
    }

    // Static because the suite's set-up and tear-down functions are static and each test gets a
    // new fixture object.
    static inline std::unique_ptr<TestServer> server_;
    std::size_t first_request_ = 0;
    // Must stay declared before `loop`, which is built on it: members are made in this order and
    // destroyed in reverse, so the pool outlives the loop.
    base::async::ThreadPool pool{2};
    http::IoLoop loop{pool};
};

// The text that the check gives, or "no update" / "update VERSION".
std::string outcome(const base::Result<std::optional<AvailableUpdate>>& result) {
    // Two layers are unwrapped: the outer result holds an error or an answer, and a good answer
    // may still be an empty optional, meaning no update.
    if (!result) {
        return "error: " + result.error().text;
    }
    return *result ? "update " + (*result)->version : "no update";
}

TEST_F(CheckTest, EndpointLoopRules) {
    // The inner text is taken from the date parser itself, so the row checks the prefix and which
    // error survives, not the parser's wording.
    const std::string pub_date_error = "error: invalid value for `pub_date`: " +
                                       base::parse_rfc3339("2024-13-01T00:00:00Z").error().text;
    struct Case {
        const char* what;
        std::vector<std::string> endpoints;  // paths on the server, or kUnreachable
        std::string expected;
        std::vector<std::string> asked;  // paths the server must have seen, in order
    };
    // `asked` shows where the loop stopped. In the first row the refused connection leaves no log
    // entry, the 204 ends the check, and "/newer" is absent because it was not reached. "/month13"
    // followed by "/500" must still report the date error, while "/missing" alone has nothing
    // remembered and gives the general message.
    const Case cases[] = {
        {"204 after an unreachable endpoint ends at once",
         {kUnreachable, "/204", "/newer"},
         "no update",
         {"/204"}},
        {"404 alone",
         {"/missing"},
         "error: Could not fetch a valid release JSON from the remote",
         {"/missing"}},
        {"a manifest that fails to decode is remembered; the next endpoint is asked",
         {"/month13", "/newer"},
         "update 1.0.4",
         {"/month13", "/newer"}},
        {"a later status outside 2xx keeps the remembered error",
         {"/month13", "/500"},
         pub_date_error,
         {"/month13", "/500"}},
        {"an HTML body ends the check",
         {"/html", "/newer"},
         "error: error decoding response body",
         {"/html"}},
        {"the first good manifest wins", {"/same", "/newer"}, "no update", {"/same"}},
        {"an oversized manifest ends the check",
         {"/huge", "/newer"},
         "error: the update manifest is larger than 4 MiB",
         {"/huge"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> endpoints;
        for (const auto& path : c.endpoints) {
            // kUnreachable is already a whole URL; the other entries are paths that need the
            // server's address in front.
            endpoints.push_back(path == kUnreachable ? path : url(path));
        }
        // The check has to run before new_paths, which then moves the mark so that the next row
        // sees only its own requests.
        EXPECT_EQ(outcome(check(updater_for(endpoints))), c.expected) << c.what;
        EXPECT_EQ(new_paths(), c.asked) << c.what;
    }
}

TEST_F(CheckTest, ConnectionErrorsAreRememberedAcrossOtherFailures) {
    // The 500 comes last but brings no error of its own, so the refused connection from the first
    // endpoint is what must be reported.
    auto result = check(updater_for({kUnreachable, url("/500")}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text,
              std::string{http::kSendError} + " for url (" + kUnreachable + ")");
}

TEST_F(CheckTest, RefusesARedirectFromHttpsToHttp) {
    auto result = check(updater_for({url("/redirect-to-http")}));
    ASSERT_FALSE(result) << outcome(result);
    // An error alone could also come after the redirect was followed, so the log is searched for
    // any request that reached the plain http listener.
    for (const json& request : new_requests()) {
        EXPECT_NE(request.at("listener"), "http") << "followed the redirect to plain http";
    }
}

TEST_F(CheckTest, SendsAcceptAndTheUpdatersUserAgentOnEveryCall) {
    // No target override is set, so {{target}} is filled with the platform's "windows". The same
    // updater serves both checks, which shows that filling the placeholders leaves its templates
    // intact for the second one.
    const Updater updater =
        updater_for({url("/newer") + "?os={{target}}&arch={{arch}}&v={{current_version}}"});
    EXPECT_EQ(outcome(check(updater)), "update 1.0.4");
    EXPECT_EQ(outcome(check(updater)), "update 1.0.4");

    const auto requests = new_requests();
    ASSERT_EQ(requests.size(), 2u) << "each check asks the endpoint again";
    for (const json& request : requests) {
        EXPECT_EQ(request.at("path"), "/newer?os=windows&arch=x86_64&v=1.0.3");
        EXPECT_EQ(TestServer::header(request, "Accept"), "application/json");
        EXPECT_EQ(TestServer::header(request, "User-Agent"), "ventarol-updater/1.0.3");
    }
}

TEST_F(CheckTest, AnExtraAcceptHeaderReplacesTheDefault) {
    Updater updater = updater_for({url("/newer")});
    // The name is lower case on purpose: it must replace the default "Accept" even though the
    // spelling differs.
    updater.headers = {{"accept", "application/vnd.release+json"}, {"X-Channel", "beta"}};
    EXPECT_EQ(outcome(check(updater)), "update 1.0.4");

    const auto requests = new_requests();
    ASSERT_EQ(requests.size(), 1u);
    // Collects every Accept header instead of asking for one value by name, since a default sent
    // alongside the extra header would otherwise go unnoticed.
    std::vector<std::string> accepts;
    for (const auto& header : requests[0].at("headers")) {
        if (header[0].get<std::string>() == "Accept" || header[0].get<std::string>() == "accept") {
            accepts.push_back(header[1]);
        }
    }
    EXPECT_EQ(accepts, std::vector<std::string>{"application/vnd.release+json"});
    EXPECT_EQ(TestServer::header(requests[0], "X-Channel"), "beta");
}

TEST_F(CheckTest, BuildsTheAvailableUpdate) {
    Updater updater = updater_for({url("/full")});
    updater.headers = {{"X-Channel", "beta"}};
    updater.proxy = std::nullopt;

    auto result = check(updater);
    ASSERT_TRUE(result) << result.error().text;
    ASSERT_TRUE(*result);
    const AvailableUpdate& update = **result;
    EXPECT_EQ(update.currentVersion, "1.0.3");
    EXPECT_EQ(update.version, "1.1.0");
    ASSERT_TRUE(update.date);
    EXPECT_EQ(update.date->to_string(), "2024-05-01T12:00:00Z");
    EXPECT_EQ(update.body, "Novidades");
    // Compares the whole document, including the members "channel" and "size" and the platform
    // entry that was not chosen.
    EXPECT_EQ(raw_manifest(update.rawJson), full_manifest());
    // The nsis entry wins over both the plain platform entry and the flat url.
    EXPECT_EQ(update.download_url.href(), "https://dl.test/setup.exe");
    EXPECT_EQ(update.signature, "TlNJUw==");
    // Only the caller's own header is carried into the download request; the check's default
    // Accept is not added to it.
    EXPECT_EQ(update.request.headers, (Headers{{"X-Channel", "beta"}}));
    EXPECT_EQ(update.request.ca_file, server_->ca_file());
    EXPECT_EQ(update.installer.app_name, "Ventarol");
    EXPECT_EQ(update.installer.config.pubkey, "KEY");
    EXPECT_EQ(update.installer.program_args, std::vector<std::string>{"--flag"});
    EXPECT_TRUE(update.installer.restart_after_install);
}

TEST_F(CheckTest, AUrlThatDoesNotParseEndsTheCheckBeforeAnyRequest) {
    // The template parses while {{target}} is still in place, so updater_for accepts it. Filling
    // in "a b" puts a space in the host, and that failure ends the check: the good second endpoint
    // is not asked, unlike after a refused connection.
    Updater updater = updater_for({"https://{{target}}.invalid/latest.json", url("/newer")});
    updater.target = "a b";
    auto result = check(updater);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), base::Url::parse("https://a b.invalid/latest.json").error());
    EXPECT_TRUE(new_requests().empty());
}

}  // namespace
}  // namespace ventarol::update
