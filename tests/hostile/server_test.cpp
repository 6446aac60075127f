// The two update commands against a hostile update server: for each way of serving the
// manifest or the package, the exact answer the page receives from verificar_atualizacao and
// from instalar_atualizacao, and that nothing reaches the temporary folder or the installer
// unless the package was verified.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/async/task.hpp"
#include "base/async/thread_pool.hpp"
#include "base/base64.hpp"
#include "commands/dispatcher.hpp"
#include "http/io_loop.hpp"
#include "test_support/hostile.hpp"
#include "test_support/minisign_keys.hpp"
#include "test_support/test_server.hpp"
#include "update/download.hpp"
#include "update/manifest.hpp"

namespace ventarol::hostile {
namespace {

using nlohmann::json;
using test_support::MinisignKeys;
using test_support::TestServer;

// A manifest carries the signature file as base64 text, so a signature file edited by a test has
// to be encoded again before it can be served.
std::string base64_of(const std::string& bytes) {
    return base::base64_encode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// A "body_repeat" route part list: each text, that many times.
json repeated(std::initializer_list<std::pair<std::string, int>> parts) {
    json list = json::array();
    for (const auto& [text, count] : parts) {
        // The explicit array keeps each part a [text, count] pair, so {{"[", 3}, {"]", 3}} becomes
        // [["[",3],["]",3]] and describes the body "[[[]]]".
        list.push_back(json::array({text, count}));
    }
    return list;
}

// The signature file with its trusted comment (third line) changed after signing.
std::string with_trusted_comment_changed(const std::string& signature_file) {
    std::string text = MinisignKeys::read(signature_file);
    // The inner search finds the end of the first line, the outer one the end of the second, and
    // one past that is where the third begins. The text must therefore have at least three lines.
    const std::size_t third = text.find('\n', text.find('\n') + 1) + 1;
    const std::size_t end = text.find('\n', third);
    // The line break at the end stays, and so does the fourth line, the signature that covers the
    // trusted comment. The new text still says version:1.0.4, the version the manifest announces,
    // so the refusal comes from the altered comment and not from a version mismatch.
    text.replace(third, end - third, "trusted comment: version:1.0.4\tfile:ventarol.exe");
    return base64_of(text);
}

// Each test drives a real dispatcher against the shared server, with an installer hand-off that is
// recorded in os_ instead of carried out. dispatch() gives the answer to one command, and
// install() turns either a recorded start or an answer into one comparable string.
class HostileServerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        keys_ = std::make_unique<MinisignKeys>();
        // A second key pair that no application settings name: what it signs is well formed but
        // must be refused.
        other_keys_ = std::make_unique<MinisignKeys>();
        server_ = std::make_unique<TestServer>();
        tmp_ = std::make_unique<TemporaryFolder>();
    }
    static void TearDownTestSuite() {
        tmp_.reset();
        server_.reset();
        other_keys_.reset();
        keys_.reset();
    }

    static std::string url(std::string_view path, std::string_view listener = "https") {
        return server_->url(path, listener);
    }

    // Takes the package address whole, not as a server path, so that a case can announce a file
    // URL or an address on another listener.
    static json manifest(std::string_view version, const std::string& package_url,
                         const std::string& signature) {
        return {
            {"body",
             json{{"version", version}, {"url", package_url}, {"signature", signature}}.dump()}};
    }

    std::shared_ptr<FakeApp> app_for(const std::string& endpoint) const {
        // Exactly one endpoint, because the updater goes on to the next one when the first fails,
        // and the answer would then no longer belong to the case under test.
        return std::make_shared<FakeApp>(nlohmann::ordered_json{
            {"endpoints", {endpoint}},
            {"pubkey", keys_->pubkey_base64()},
            {"windows", {{"installMode", "passive"}}},
        });
    }

    // Returns only once the command has been answered, so consecutive calls do not overlap and the
    // server logs their requests in a fixed order.
    std::string dispatch(std::string_view command, const std::string& endpoint) {
        Answers answers;
        shell::CommandCall call{
            std::string{command}, "{}", shell::AppHandle{app_for(endpoint)}, "main",
            answers.responder(),  {}};
        EXPECT_TRUE(dispatcher_(call));
        return answers.first();
    }

    // What instalar_atualizacao led to: the installer started (program relative to the
    // temporary folder, its parameters, the exit code asked for) or, when nothing was started,
    // the answer. The temporary folder is emptied afterwards.
    std::string install(const std::string& endpoint) {
        const std::string answer = dispatch(commands::kInstallCommand, endpoint);
        // Read after the answer has arrived, so that a start caused by this call is already
        // recorded.
        const auto starts = os_.take_starts();
        if (starts.empty()) {
            // Without a start the temporary folder must be empty, which shows that a refused
            // package was not even written to disk.
            EXPECT_EQ(tree(tmp_->path()), std::vector<std::string>{}) << "written without a start";
            return answer;
        }
        EXPECT_EQ(starts.size(), 1u);
        const auto& start = starts.front();
        // The started program is read back from disk, so this compares the bytes that would have
        // run; it has to happen before the folder is cleared.
        EXPECT_EQ(MinisignKeys::read(start.program), kPackage) << "the verified package";
        // The path is made relative so that the outcome does not depend on where the temporary
        // folder lies, for example "started
        // Ventarol-1.0.4-updater-aB3xY9/Ventarol-1.0.4-installer.exe /P /UPDATE /R /ARGS, exit 0".
        const std::string outcome =
            "started " + std::filesystem::relative(start.program, tmp_->path()).string() + " " +
            start.parameters + ", exit " + std::to_string(start.exit_code);
        // The folder is shared by the suite, so a package left here would make the empty-folder
        // check of a later refused install fail.
        tmp_->clear();
        return outcome;
    }

    // The paths the server was asked for since the last call.
    std::vector<std::string> new_paths() {
        const auto all = server_->requests();
        std::vector<std::string> paths;
        for (std::size_t i = seen_requests_; i < all.size(); ++i) {
            paths.push_back(all[i].at("path").get<std::string>());
        }
        // Moving the mark makes each call report only what is new: with 7 requests seen and 10
        // logged, it returns entries 7 to 9 and the next call starts at 10.
        seen_requests_ = all.size();
        return paths;
    }

    static inline std::unique_ptr<MinisignKeys> keys_;
    static inline std::unique_ptr<MinisignKeys> other_keys_;
    static inline std::unique_ptr<TestServer> server_;
    static inline std::unique_ptr<TemporaryFolder> tmp_;

    // The hand-off made for the dispatcher records into this object, so it is declared before the
    // pool, loop and dispatcher and outlives them.
    RecordingOs os_;
    // This runs when the fixture object is created, after the suite's set-up, so the server exists
    // and requests of earlier tests are skipped.
    std::size_t seen_requests_ = server_->requests().size();
    base::async::ThreadPool pool_{2};
    http::IoLoop loop_{pool_};
    // The environment is built by a lambda called on the spot, because the dispatcher needs it
    // complete in its initializer. It may use os_ only because that member is declared, and so
    // constructed, earlier.
    commands::Dispatcher dispatcher_{
        pool_, loop_, [this] {
            commands::UpdateEnvironment environment;
            environment.platform = update::PlatformIdentity{"windows", "x86_64", "nsis"};
            environment.ca_file = server_->ca_file();
            environment.install = recorded_hand_off(os_);
            return environment;
        }()};
};

// The hand-off of version `version`: the installer written as Ventarol-VERSION-installer.exe
// inside Ventarol-VERSION-updater-XXXXXX (see without_random_name), started with the switches,
// then the exit with code 0 asked for.
std::string started(const std::string& version) {
    return "started Ventarol-" + version + "-updater-XXXXXX/Ventarol-" + version +
           "-installer.exe /P /UPDATE /R /ARGS, exit 0";
}

// Replaces the six random characters of a started folder's name by "XXXXXX".
std::string without_random_name(std::string outcome) {
    const auto at = outcome.find("-updater-");
    // Answers that are errors or null pass through untouched; only an outcome that reports a start
    // contains a random folder name.
    if (outcome.starts_with("started ") && at != std::string::npos) {
        // "-updater-" is 9 characters long, so at + 9 is the first random one: "-updater-aB3xY9/"
        // becomes "-updater-XXXXXX/". The length stays the same, and the rest of the outcome is
        // still compared exactly.
        outcome.replace(at + 9, 6, "XXXXXX");
    }
    return outcome;
}

// One way of serving: the endpoint the updater settings name (a path of the test server on one
// of its listeners), verificar_atualizacao's answer, instalar_atualizacao's answer or the
// installer it started, and the paths the two calls asked for together, in order. In the
// answers, "{url}" stands for the endpoint's address and "{https}" for the server's own.
struct Case {
    // Becomes part of the test's name, so it must be unique among the cases and consist of
    // characters GoogleTest accepts there, such as letters and digits.
    const char* name;
    const char* scenario;
    const char* path;
    const char* listener;
    std::string check;
    std::string install;
    // The check runs first and the install second, so a manifest path normally appears twice,
    // followed by the package path if the install got that far.
    std::vector<std::string> asked;
};

// GoogleTest finds this function through the namespace of Case, so it must stay beside the type.
// Failures then show the scenario and not the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.scenario;
}

std::string error(std::string_view text) {
    return error_answer(text);
}
// The tokens stay in the text at this point: the case table is built before the server has
// started, so the real addresses are not known until expand() runs.
std::string for_url(std::string_view text, std::string_view which = "{url}") {
    return error_answer(std::string{text} + " for url (" + std::string{which} + ")");
}
// These constants stand above kCases because objects in one source file are initialized in order,
// and the table copies them while it is being built.
const std::string kDecodeError = error("error decoding response body");
const std::string kNewer = "ok \"1.0.4\"";
// A bare message, unlike the two complete answers above, so the rows wrap it in error().
const std::string kSignError = "The signature verification failed";

// The redirect loop lists 22 requests, 11 for each command: the first one and ten redirects
// followed. The three certificate rows list none, because the connection fails before a request is
// sent. Where the check still reports a version but the install fails, the manifest was acceptable
// and the fault lies in the package, its address or its signature.
const std::vector<Case> kCases = {
    {"MalformedJson",
     "malformed JSON",
     "/not-json",
     "https",
     kDecodeError,
     kDecodeError,
     {"/not-json", "/not-json"}},
    {"JsonNotAnObject",
     "JSON that is not an object",
     "/array",
     "https",
     error("invalid type: sequence, expected a release manifest object"),
     error("invalid type: sequence, expected a release manifest object"),
     {"/array", "/array"}},
    {"GzipBomb",
     "8 MiB of blanks sent as 8 KiB of gzip",
     "/gzip-bomb",
     "https",
     error("the update manifest is larger than 4 MiB"),
     error("the update manifest is larger than 4 MiB"),
     {"/gzip-bomb", "/gzip-bomb"}},
    {"DeepArray",
     "an array nested 1e6 deep",
     "/deep-array",
     "https",
     kDecodeError,
     kDecodeError,
     {"/deep-array", "/deep-array"}},
    {"DeepUnclosed",
     "1e6 opening brackets",
     "/deep-unclosed",
     "https",
     kDecodeError,
     kDecodeError,
     {"/deep-unclosed", "/deep-unclosed"}},
    {"DeepMember",
     "a good manifest with a member nested 1e6 deep",
     "/deep-member",
     "https",
     kDecodeError,
     kDecodeError,
     {"/deep-member", "/deep-member"}},
    {"BodyCutOff",
     "body cut off within its Content-Length",
     "/cut",
     "https",
     for_url("request or response body error"),
     for_url("request or response body error"),
     {"/cut", "/cut"}},
    {"ContentLengthBeyondTheBody",
     "Content-Length beyond the body, then the connection closes",
     "/short",
     "https",
     for_url("request or response body error"),
     for_url("request or response body error"),
     {"/short", "/short"}},
    {"RedirectLoop", "redirect loop", "/loop", "https", for_url("error following redirect"),
     for_url("error following redirect"), std::vector<std::string>(22, "/loop")},
    {"RedirectToHttp",
     "redirect from https to http",
     "/to-http",
     "https",
     for_url("error following redirect"),
     for_url("error following redirect"),
     {"/to-http", "/to-http"}},
    {"CertificateForAnotherHost",
     "certificate for another host",
     "/newer",
     "wrong_host",
     for_url("error sending request"),
     for_url("error sending request"),
     {}},
    {"ExpiredCertificate",
     "expired certificate",
     "/newer",
     "expired",
     for_url("error sending request"),
     for_url("error sending request"),
     {}},
    {"SelfSignedCertificate",
     "self-signed certificate",
     "/newer",
     "self_signed",
     for_url("error sending request"),
     for_url("error sending request"),
     {}},
    {"HeaderFlood",
     "300 KB of response headers",
     "/header-flood",
     "https",
     for_url("error sending request"),
     for_url("error sending request"),
     {"/header-flood", "/header-flood"}},
    {"SignedWithAnotherKey",
     "package signed with another key",
     "/foreign",
     "https",
     kNewer,
     error("The signature was created with a different key than the one provided"),
     {"/foreign", "/foreign", "/package"}},
    {"PackageChangedAfterSigning",
     "package changed after signing",
     "/tampered",
     "https",
     kNewer,
     error(kSignError),
     {"/tampered", "/tampered", "/package-changed"}},
    {"TrustedCommentChanged",
     "trusted comment changed after signing",
     "/comment-changed",
     "https",
     kNewer,
     error(kSignError),
     {"/comment-changed", "/comment-changed", "/package"}},
    {"AnnouncedVersionNotSigned",
     "manifest announces 1.0.5, signature says version:1.0.4",
     "/announced-105",
     "https",
     "ok \"1.0.5\"",
     error("The update was signed for version 1.0.4 but the update endpoint announced "
           "version 1.0.5. The endpoint response may have been tampered with to force "
           "installing a different release."),
     {"/announced-105", "/announced-105", "/package"}},
    {"PackageUrlWithFileScheme",
     "package URL with the file scheme",
     "/file-url",
     "https",
     kNewer,
     error("builder error for url (file:///etc/passwd)"),
     {"/file-url", "/file-url"}},
    {"PackageRedirectedToHttp",
     "package redirected from https to http",
     "/package-redirected-to-http",
     "https",
     kNewer,
     for_url("error following redirect", "{https}/package-to-http"),
     {"/package-redirected-to-http", "/package-redirected-to-http", "/package-to-http"}},
    {"OlderRelease",
     "older release with a valid signature",
     "/older",
     "https",
     "ok null",
     "ok null",
     {"/older", "/older"}},
    {"PreReleaseOfTheRunningVersion",
     "pre-release of the running version",
     "/current-pre-release",
     "https",
     "ok null",
     "ok null",
     {"/current-pre-release", "/current-pre-release"}},
    {"PreReleaseOfANewerVersion",
     "pre-release of a newer version",
     "/pre-release",
     "https",
     "ok \"1.0.4-beta.1\"",
     started("1.0.4-beta.1"),
     {"/pre-release", "/pre-release", "/package"}},
    {"BuildMetadataOnly",
     "build metadata only",
     "/build-only",
     "https",
     "ok \"1.0.3+7\"",
     started("1.0.3+7"),
     {"/build-only", "/build-only", "/package"}},
    {"NewerReleaseVerified",
     "newer release, verified",
     "/newer",
     "https",
     kNewer,
     started("1.0.4"),
     {"/newer", "/newer", "/package"}},
};

// The server answers each path of the cases in its own hostile way.
class HostileServing : public HostileServerTest, public ::testing::WithParamInterface<Case> {
  protected:
    static void SetUpTestSuite() {
        // This static function hides the one of the base class, and GoogleTest calls only this
        // one, so the keys, server and folder have to be set up explicitly before they are used.
        HostileServerTest::SetUpTestSuite();
        // Signed without a version in the options, so the same signature serves manifests that
        // announce different versions, such as 1.0.4-beta.1 and 1.0.3+7.
        const std::string good = keys_->sign("good", kPackage);
        // The signature itself is valid and names version 1.0.4. /announced-105 pairs it with a
        // manifest for 1.0.5, so only the comparison of the two versions can refuse it.
        const std::string signed_104 = keys_->sign("signed-104", kPackage, "-t version:1.0.4");
        const std::string foreign = other_keys_->sign("foreign", kPackage);
        const std::string comment_changed =
            with_trusted_comment_changed(keys_->sign_file("comment", kPackage, "-t version:1.0.4"));
        const std::string package = url("/package");
        // The sizes are chosen around the limits. /gzip-bomb decodes to 8,388,608 blanks, twice
        // the 4 MiB allowed for a manifest. /cut ends after 10 of the 19 bytes of its body, while
        // /short sends all 19 but declares 200, since its cut at 1000 lies beyond the end.
        // /deep-member puts valid version, url and signature members first, so only the nesting of
        // the last member can cause the refusal.
        server_->set_routes({
            {"/package", {{"body", kPackage}}},
            {"/package-changed", {{"body", std::string{kPackage} + "!"}}},
            {"/package-to-http", {{"status", 302}, {"headers", {{"Location", "{http}/package"}}}}},
            {"/not-json", {{"body", R"({"version": "1.0.4", "url": )"}}},
            {"/array", {{"body", R"(["1.0.4"])"}}},
            {"/gzip-bomb", {{"body_repeat", repeated({{" ", 8 << 20}})}, {"gzip", true}}},
            {"/deep-array", {{"body_repeat", repeated({{"[", 1'000'000}, {"]", 1'000'000}})}}},
            {"/deep-unclosed", {{"body_repeat", repeated({{"[", 1'000'000}})}}},
            {"/deep-member",
             {{"body_repeat", repeated({{R"({"version":"1.0.4","url":")" + package +
                                             R"(","signature":")" + good + R"(","x":)",
                                         1},
                                        {"[", 1'000'000},
                                        {"]", 1'000'000},
                                        {"}", 1}})}}},
            {"/cut", {{"body", R"({"version":"1.0.4"})"}, {"truncate_at", 10}}},
            {"/short",
             {{"body", R"({"version":"1.0.4"})"}, {"content_length", 200}, {"truncate_at", 1000}}},
            {"/loop", {{"status", 302}, {"headers", {{"Location", "{https}/loop"}}}}},
            {"/to-http", {{"status", 301}, {"headers", {{"Location", "{http}/newer"}}}}},
            {"/header-flood", {{"header_bytes", 400'000}, {"body", "{}"}}},
            {"/newer", manifest("1.0.4", package, good)},
            {"/foreign", manifest("1.0.4", package, foreign)},
            {"/tampered", manifest("1.0.4", url("/package-changed"), good)},
            {"/comment-changed", manifest("1.0.4", package, comment_changed)},
            {"/announced-105", manifest("1.0.5", package, signed_104)},
            {"/pre-release", manifest("1.0.4-beta.1", package, good)},
            {"/current-pre-release", manifest("1.0.3-rc.1", package, good)},
            {"/build-only", manifest("1.0.3+7", package, good)},
            {"/older", manifest("1.0.2", package, good)},
            {"/file-url", manifest("1.0.4", "file:///etc/passwd", good)},
            {"/package-redirected-to-http", manifest("1.0.4", url("/package-to-http"), good)},
        });
    }

    // `text` with "{url}" and "{https}" replaced by the addresses they stand for.
    static std::string expand(std::string text, const std::string& endpoint) {
        // With the endpoint's address in place of "{url}", "for url ({url})" becomes the exact
        // text expected; "{https}/package-to-http" likewise gets the server's own address in front
        // of its path.
        for (const auto& [token, value] :
             {std::pair<std::string, std::string>{"{url}", endpoint}, {"{https}", url("")}}) {
            // The search goes on behind the inserted value, so every occurrence is replaced once
            // and a value that contained the token could not keep the loop running.
            for (auto at = text.find(token); at != std::string::npos;
                 at = text.find(token, at + value.size())) {
                text.replace(at, token.size(), value);
            }
        }
        return text;
    }
};

TEST_P(HostileServing, GivesItsExactAnswer) {
    const Case& c = GetParam();
    const std::string endpoint = url(c.path, c.listener);
    // The check has to come before the install, as the expected paths list its requests first.
    EXPECT_EQ(dispatch(commands::kCheckCommand, endpoint), expand(c.check, endpoint));
    EXPECT_EQ(without_random_name(install(endpoint)), expand(c.install, endpoint));
    // Covers both commands at once, so an extra request, a missing one or a changed order fails
    // the case even when both answers are right.
    EXPECT_EQ(new_paths(), c.asked);
}

INSTANTIATE_TEST_SUITE_P(EachWayOfServing, HostileServing, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             // Names each test after its case, which gives
                             // EachWayOfServing/HostileServing.GivesItsExactAnswer/GzipBomb
                             // instead of a bare index.
                             return std::string{param.param.name};
                         });

// The package bound counts the bytes as decoded: 8 MiB of zeros sent as 8 KiB of gzip stop at
// a bound of 1 MiB. (Plain packages beyond the bound: download_test.)
TEST_F(HostileServerTest, PackageBoundCountsDecodedBytes) {
    server_->set_routes({{"/bomb", {{"body_repeat", repeated({{"0", 8 << 20}})}, {"gzip", true}}}});
    // Filled in by hand so that neither a manifest nor a signature takes part: only the download
    // and its bound are tested.
    update::AvailableUpdate update;
    update.currentVersion = "1.0.3";
    update.download_url = base::Url::parse(url("/bomb")).value();
    update.request.ca_file = server_->ca_file();
    // The last argument is the bound, 1 << 20 = 1,048,576 bytes. The body decodes to eight times
    // that but travels as about 8 KiB, so a count of the bytes received would let it through.
    auto package = base::async::block_on(update::download_package(loop_, update, {}, {}, 1 << 20));
    ASSERT_FALSE(package);
    EXPECT_EQ(package.error().text, "the update package is larger than 1 MiB");
}

// The nesting bound behind the deep rows above: exactly 128 levels pass, brackets inside
// strings (escaped quotes included) are text.
TEST(ManifestNesting, RefusesDocumentsNestedDeeperThanTheBound) {
    const auto nested = [](std::size_t depth, std::string_view inner) {
        // For example, nested(2, "x") gives "[[x]]".
        return std::string(depth, '[') + std::string{inner} + std::string(depth, ']');
    };
    EXPECT_TRUE(update::parse_manifest_document(nested(update::kMaxManifestNesting, "")));
    EXPECT_FALSE(update::parse_manifest_document(nested(update::kMaxManifestNesting + 1, "")));
    // The string holds an escaped quote followed by six opening brackets. If the escape were
    // missed, the string would seem to end there and the brackets would count as levels beyond the
    // bound.
    EXPECT_TRUE(
        update::parse_manifest_document(nested(update::kMaxManifestNesting, R"("\"[[[{{{")")));
    // The object is one level and the arrays add 128, which makes 129 and one too many. The 200
    // closing brackets in the string come first: counted as real ones, they would lower the depth
    // and hide the excess.
    EXPECT_FALSE(update::parse_manifest_document(R"({"a":")" + std::string(200, ']') + R"(","b":)" +
                                                 nested(update::kMaxManifestNesting, "") + "}"));
}

}  // namespace
}  // namespace ventarol::hostile
