// ventarol-release run as a process: output, error text and exit status of each subcommand.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "base/semver.hpp"
#include "test_support/minisign_keys.hpp"
#include "test_support/test_server.hpp"
#include "update/signature.hpp"

namespace ventarol {
namespace {

using nlohmann::json;
using test_support::MinisignKeys;
using test_support::TestServer;

// What one run of the tool left behind. The status stays -1 unless the shell that ran the tool
// exited normally, so such a run can never match the 0, 1 or 2 that the tests expect.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps an argument in single quotes, inside which a POSIX shell leaves spaces, double quotes,
// dollar signs and backslashes alone. A single quote cannot be escaped there, so it closes the
// quoted part, adds an escaped quote and opens a new part: it's becomes 'it'\''s'. An empty
// argument becomes '' and still reaches the tool as an argument of its own.
std::string quoted(const std::string& arg) {
    std::string text = "'";
    for (const char c : arg) {
        text += c == '\'' ? std::string{"'\\''"} : std::string(1, c);
    }
    return text + "'";
}

// The Base64 of a file's bytes, as a manifest carries a signature file.
std::string base64_of_file(const std::string& path) {
    const std::string bytes = MinisignKeys::read(path);
    return base::base64_encode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Keys, server and route table are static and shared by the tests of the suite, which therefore
// run against the same scratch folder and the same server. File names and route paths have to
// differ between tests where the contents differ; a test that reuses one overwrites it for those
// that follow.
class ReleaseToolTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        keys_ = std::make_unique<MinisignKeys>();
        server_ = std::make_unique<TestServer>();
    }
    static void TearDownTestSuite() {
        server_.reset();
        keys_.reset();
    }

    // Runs the tool with `args`; its output streams go to files in the scratch folder.
    static ToolRun tool(const std::vector<std::string>& args) {
        std::string command = quoted(VENTAROL_RELEASE_TOOL);
        for (const auto& arg : args) {
            command += " " + quoted(arg);
        }
        // The names are the same for each run and the shell empties both files before the tool
        // starts. The texts are read back into the ToolRun at once, so a result kept by a test
        // survives later runs, but two runs must not overlap.
        const std::string out = keys_->path("stdout");
        const std::string err = keys_->path("stderr");
        // Standard input comes from /dev/null, so a tool that tried to read it would see the end
        // of the file instead of blocking the test. The value returned is a wait status and not an
        // exit code, which is why it is unpacked with WIFEXITED and WEXITSTATUS.
        const int raw = std::system(
            (command + " >" + quoted(out) + " 2>" + quoted(err) + " </dev/null").c_str());
        return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, MinisignKeys::read(out),
                       MinisignKeys::read(err)};
    }

    // Adds one route and returns its https address. Since set_routes replaces the server's whole
    // table, the new route is merged into the routes added so far and the full table is sent;
    // sending the new route alone would turn the addresses handed out earlier into 404 answers. A
    // path that is already in the table gets the new route.
    static std::string route_url(const std::string& path, const json& route) {
        json routes = routes_;
        routes[path] = route;
        routes_ = routes;
        server_->set_routes(routes_);
        return server_->url(path);
    }

    static inline std::unique_ptr<MinisignKeys> keys_;
    static inline std::unique_ptr<TestServer> server_;
    // The table as the server last received it from route_url. It lives as long as the suite, so a
    // test also serves the routes of the tests that ran before it.
    static inline json routes_ = json::object();
};

// A round trip: what manifest prints is served unchanged, and check has to find the update in it.
// This ties the writer and the reader to the same format without spelling that format out here.
TEST_F(ReleaseToolTest, ManifestWrittenByTheToolIsFoundByCheck) {
    const std::string sig = keys_->sign_file("setup.exe", "MZ package");
    const ToolRun manifest = tool({"manifest", "--version", "v1.2.0", "--signature-file", sig,
                                   "--platform", "windows-x86_64-nsis=https://dl.test/setup.exe",
                                   "--platform", "linux-x86_64=https://dl.test/app.deb", "--notes",
                                   "Novidades \"boas\"", "--pub-date", "2024-05-01T12:00:00Z"});
    ASSERT_EQ(manifest.status, 0) << manifest.err;
    // The captured output becomes the response body byte for byte, so a stray line printed by
    // manifest would make the check below fail.
    const std::string endpoint = route_url("/latest.json", {{"body", manifest.out}});

    // The identity windows, x86_64 and nsis selects the entry windows-x86_64-nsis. The endpoint is
    // https with a certificate from the server's own CA, so --ca-file is needed for the connection
    // to succeed.
    const ToolRun check =
        tool({"check", "--endpoint", endpoint, "--current-version", "1.0.3", "--os", "windows",
              "--arch", "x86_64", "--installer", "nsis", "--ca-file", server_->ca_file()});
    ASSERT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.err, "");
    // Comparing whole JSON values makes a missing or an additional key fail too, while key order
    // does not matter. The version went in as v1.2.0 and comes out as 1.2.0, and the signature is
    // the Base64 of the entire signature file.
    EXPECT_EQ(json::parse(check.out), json({{"version", "1.2.0"},
                                            {"currentVersion", "1.0.3"},
                                            {"date", "2024-05-01T12:00:00Z"},
                                            {"body", "Novidades \"boas\""},
                                            {"url", "https://dl.test/setup.exe"},
                                            {"signature", base64_of_file(sig)}}));

    // Another platform identity picks its own entry; the same version is no update.
    const ToolRun linux_check =
        tool({"check", "--endpoint", endpoint, "--current-version", "1.0.3", "--os", "linux",
              "--installer", "unknown", "--ca-file", server_->ca_file()});
    // With the installer given as unknown, the entry named by system and architecture alone is
    // used: linux-x86_64.
    ASSERT_EQ(linux_check.status, 0) << linux_check.err;
    EXPECT_EQ(json::parse(linux_check.out)["url"], "https://dl.test/app.deb");
    // When the current version equals the manifest's 1.2.0, check prints the JSON value null and a
    // newline, so a script can parse the output in both cases.
    EXPECT_EQ(tool({"check", "--endpoint", endpoint, "--current-version", "1.2.0", "--ca-file",
                    server_->ca_file()})
                  .out,
              "null\n");
}

// Covers three points at which a check can fail: the server has no such path, the body is not
// JSON, and the endpoint is not https. The last address carries no port of the test server, so its
// error has to come from the protocol rule and not from an answer.
TEST_F(ReleaseToolTest, CheckReportsTheClientsErrors) {
    // No route is set for this path; url only builds the address.
    const std::string missing = server_->url("/nothing-here.json");
    const std::string html = route_url("/html", {{"body", "<html></html>"}});
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"--endpoint", missing}, 1, "Could not fetch a valid release JSON from the remote\n"},
        {{"--endpoint", html}, 1, "error decoding response body\n"},
        {{"--endpoint", "http://127.0.0.1/latest.json"},
         1,
         "The configured updater endpoint must use a secure protocol like `https`.\n"},
    };
    for (const Case& c : cases) {
        // The shared arguments come first and those of the case follow, so the last argument is
        // the endpoint and can label a failure.
        std::vector<std::string> args{"check", "--ca-file", server_->ca_file()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = tool(args);
        EXPECT_EQ(run.status, c.status) << c.args.back();
        EXPECT_EQ(run.err, c.err) << c.args.back();
        EXPECT_EQ(run.out, "") << c.args.back();
    }
}

// The signature can be given as a file or as the Base64 text that a manifest carries, and both
// forms must accept the same package.
TEST_F(ReleaseToolTest, VerifyRunsTheClientsSignatureCheck) {
    const std::string package = "installer bytes of 1.0.4";
    const std::string sig = keys_->sign_file("package.exe", package);
    const std::string pkg = keys_->path("package.exe");
    const std::string pubkey = keys_->pubkey_base64();
    const std::string sig_base64 = keys_->sign("package.exe", package);

    const ToolRun from_file = tool({"verify", "--package", pkg, "--signature-file", sig, "--pubkey",
                                    pubkey, "--version", "1.0.4"});
    EXPECT_EQ(from_file.status, 0) << from_file.err;
    // Success is silent: the joined text is empty only if both streams are.
    EXPECT_EQ(from_file.out + from_file.err, "");
    const ToolRun from_text = tool({"verify", "--package", pkg, "--signature", sig_base64,
                                    "--pubkey", pubkey, "--version", "1.0.4"});
    EXPECT_EQ(from_text.status, 0) << from_text.err;

    // A changed package is refused with the client's own text.
    const std::string tampered = keys_->path("tampered.exe");
    MinisignKeys::write(tampered, package + "!");
    std::vector<std::uint8_t> changed(package.begin(), package.end());
    changed.push_back('!');
    // The expected refusal is taken from the library call on the same bytes, so this test checks
    // that the tool passes the text on and does not depend on its wording. The assertion after it
    // guards the later read of the error.
    const auto expected = update::verify_signature(changed, sig_base64, pubkey, "1.0.4", false);
    ASSERT_FALSE(expected);
    const ToolRun refused = tool({"verify", "--package", tampered, "--signature", sig_base64,
                                  "--pubkey", pubkey, "--version", "1.0.4"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, expected.error().text + "\n");
    EXPECT_EQ(refused.out, "");
}

// Separates the two failing exit codes. Status 1 is for a value that is refused, such as the
// incomplete version 1.0, an unusable URL or month 13. Status 2 is for a wrong set of options:
// neither --url nor --platform, both at once, or a --platform without its =URL part. In both cases
// standard output stays empty, so a redirected manifest file never holds half a result.
TEST_F(ReleaseToolTest, ManifestRefusesWhatTheClientWouldRefuse) {
    const std::string sig = keys_->sign_file("a.exe", "a");
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"--version", "1.0", "--url", "https://dl.test/a.exe"}, 1},
        {{"--version", "1.0.4", "--url", "not a url"}, 1},
        {{"--version", "1.0.4", "--url", "https://dl.test/a.exe", "--pub-date",
          "2024-13-01T00:00:00Z"},
         1},
        {{"--version", "1.0.4"}, 2},
        {{"--version", "1.0.4", "--url", "https://dl.test/a.exe", "--platform",
          "windows-x86_64=https://dl.test/a.exe"},
         2},
        {{"--version", "1.0.4", "--platform", "windows-x86_64"}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"manifest", "--signature-file", sig};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = tool(args);
        EXPECT_EQ(run.status, c.status) << c.args[1] << " " << c.args.back();
        EXPECT_EQ(run.out, "") << c.args.back();
        EXPECT_NE(run.err, "") << c.args.back();
    }
    // The month 13 case again, now for its wording. Just the prefix is compared, as the rest
    // describes the date problem in detail.
    const ToolRun date = tool({"manifest", "--signature-file", sig, "--version", "1.0.4", "--url",
                               "https://dl.test/a.exe", "--pub-date", "2024-13-01T00:00:00Z"});
    EXPECT_TRUE(date.err.starts_with("invalid value for `pub_date`: ")) << date.err;

    // With --url in place of --platform, the URL and the signature are written at the top level of
    // the manifest.
    const ToolRun flat = tool({"manifest", "--signature-file", sig, "--version", "1.0.4", "--url",
                               "https://dl.test/a.exe"});
    ASSERT_EQ(flat.status, 0) << flat.err;
    const json written = json::parse(flat.out);
    EXPECT_EQ(written["url"], "https://dl.test/a.exe");
    EXPECT_EQ(written["signature"], base64_of_file(sig));
}

// Signatures the client would refuse stop the manifest, with the text its page would receive.
TEST_F(ReleaseToolTest, ManifestRefusesSignaturesTheClientWouldRefuse) {
    // A second key pair. Its public key must not accept what keys_ has signed.
    const MinisignKeys other_keys;
    // The -t text becomes the trusted comment of the signature, which is where the signed version
    // is read from. The next two files sign the same bytes, one for version 1.0.5 and one without
    // naming a version.
    const std::string signed_104 = keys_->sign_file("s104.exe", "MZ 1.0.4", "-t version:1.0.4");
    const std::string signed_105 = keys_->sign_file("s105.exe", "MZ 1.0.4", "-t version:1.0.5");
    const std::string unsigned_version = keys_->sign_file("plain.exe", "MZ 1.0.4");
    const std::string not_minisign = keys_->path("hostname");
    MinisignKeys::write(not_minisign, "build-host\n");
    const std::string not_utf8 = keys_->path("binary.sig");
    // The byte 0xff never occurs in UTF-8, so this file cannot be read as signature text.
    MinisignKeys::write(not_utf8, "\xff\xfe\x00\x01");
    // The trusted comment changed after signing: only the global signature tells.
    const std::string changed_comment = keys_->path("changed.sig");
    {
        std::string text = MinisignKeys::read(signed_104);
        // Both texts are 13 characters long, so the replacement changes the version digit and
        // leaves the rest of the file as it was. The assertion stops the test if the comment is
        // not found, since replacing at npos would throw.
        const auto at = text.find("version:1.0.4");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 13, "version:1.0.5");
        MinisignKeys::write(changed_comment, text);
    }
    const std::string own_key = keys_->path("key.pub");
    const std::string foreign_key = other_keys.path("key.pub");

    struct Case {
        std::string signature_file;
        std::string version;
        std::string pubkey;  // none when empty
        std::string err;     // accepted when empty
    };
    // Without a key the form of the signature and its version are still checked; a wrong key or a
    // changed comment needs --pubkey to be noticed. A signature that names no version is accepted
    // for 1.0.4. The changed file is announced as 1.0.5 on purpose: that agrees with its altered
    // comment, so the version rule has nothing to object to and the refusal must come from the
    // cryptographic check.
    const std::vector<Case> cases = {
        {signed_104, "1.0.4", "", ""},
        {signed_104, "v1.0.4", own_key, ""},
        {unsigned_version, "1.0.4", own_key, ""},
        {not_minisign, "1.0.4", "", "Invalid encoding in minisign data"},
        {not_utf8, "1.0.4", "",
         "The signature " + base64_of_file(not_utf8) +
             " could not be decoded, please check if it is a valid base64 string. The signature "
             "must be the contents of the `.sig` file generated by minisign, as a string."},
        {signed_105, "1.0.4", "",
         "The update was signed for version 1.0.5 but the update endpoint announced version "
         "1.0.4. The endpoint response may have been tampered with to force installing a "
         "different release."},
        {signed_104, "1.0.4", foreign_key,
         "The signature was created with a different key than the one provided"},
        {changed_comment, "1.0.5", own_key, "The signature verification failed"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{
            "manifest", "--signature-file",     c.signature_file, "--version", c.version,
            "--url",    "https://dl.test/a.exe"};
        // An empty key means that the option is left out, not that an empty value is passed.
        if (!c.pubkey.empty()) {
            args.insert(args.end(), {"--pubkey", c.pubkey});
        }
        const ToolRun run = tool(args);
        const std::string what = c.signature_file + " " + c.version + " " + c.pubkey;
        EXPECT_EQ(run.status, c.err.empty() ? 0 : 1) << what << ": " << run.err;
        EXPECT_EQ(run.err, c.err.empty() ? "" : c.err + "\n") << what;
        // A manifest is printed exactly when the signature is accepted.
        EXPECT_EQ(run.out.empty(), !c.err.empty()) << what;
    }
}

// The client's whole road short of the hand-off: what it would install, or the text its page
// would receive.
TEST_F(ReleaseToolTest, PreflightChecksDownloadsAndVerifiesAsTheClientDoes) {
    const MinisignKeys other_keys;
    const std::string package = "MZ the setup program of 1.0.4";
    // This one signature, made for version 1.0.4, goes into each manifest below. The refused
    // releases differ from the good one in a single point: the bytes served, the announced version
    // or a package path without a route.
    const std::string good = keys_->sign("pf.exe", package, "-t version:1.0.4");
    const std::string package_url = route_url("/pf/package.exe", {{"body", package}});
    const std::string tampered_url = route_url("/pf/tampered.exe", {{"body", package + "!"}});
    // Builds a manifest without platform entries, so the Windows identity used below falls back to
    // the top-level URL and signature.
    const auto manifest = [&](const std::string& version, const std::string& url) {
        return json({{"version", version}, {"url", url}, {"signature", good}}).dump();
    };
    const std::string release =
        route_url("/pf/release.json", {{"body", manifest("1.0.4", package_url)}});
    const std::string tampered =
        route_url("/pf/tampered.json", {{"body", manifest("1.0.4", tampered_url)}});
    const std::string mistyped =
        route_url("/pf/mistyped.json", {{"body", manifest("1.0.5", package_url)}});
    const std::string gone = route_url(
        "/pf/gone.json", {{"body", manifest("1.0.4", server_->url("/pf/no-such-package.exe"))}});
    const std::string own_key = keys_->path("key.pub");

    const std::string out = keys_->path("preflight-out.exe");
    const auto preflight = [&](const std::string& endpoint, const std::string& pubkey,
                               const std::string& current) {
        // Removes what an earlier run wrote, so that a file found afterwards belongs to the run
        // just made. Removing a file that does not exist is no error.
        std::filesystem::remove(out);
        return tool({"preflight", "--endpoint", endpoint, "--pubkey", pubkey, "--current-version",
                     current, "--os", "windows", "--arch", "x86_64", "--installer", "nsis",
                     "--ca-file", server_->ca_file(), "--out", out});
    };

    const ToolRun ok = preflight(release, own_key, "1.0.3");
    // Stops here on failure, because parsing an empty output as JSON would throw and hide the
    // error text.
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
    const json described = json::parse(ok.out);
    EXPECT_EQ(described["version"], "1.0.4");
    EXPECT_EQ(described["url"], package_url);
    EXPECT_EQ(described["size"], package.size());
    EXPECT_EQ(MinisignKeys::read(out), package) << "--out holds the verified package";

    // The current version equals the announced 1.0.4, so there is nothing to install: the output
    // is null and the status is still 0.
    const ToolRun none = preflight(release, own_key, "1.0.4");
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "null\n");

    struct Case {
        std::string endpoint;
        std::string pubkey;
        std::string err;
    };
    const std::vector<Case> refused = {
        {tampered, own_key, "The signature verification failed"},
        {release, other_keys.path("key.pub"),
         "The signature was created with a different key than the one provided"},
        {mistyped, own_key,
         "The update was signed for version 1.0.4 but the update endpoint announced version "
         "1.0.5. The endpoint response may have been tampered with to force installing a "
         "different release."},
        {gone, own_key, "`Download request failed with status: 404 Not Found`"},
    };
    for (const Case& c : refused) {
        const ToolRun run = preflight(c.endpoint, c.pubkey, "1.0.3");
        EXPECT_EQ(run.status, 1) << c.endpoint;
        EXPECT_EQ(run.err, c.err + "\n") << c.endpoint;
        EXPECT_EQ(run.out, "") << c.endpoint;
        // The successful run had written this path and the lambda deleted it before this run, so
        // its absence shows that the refused run wrote nothing.
        EXPECT_FALSE(std::filesystem::exists(out)) << "nothing unverified is written";
    }
    // A missing key counts as wrong usage and gives 2, while the refusals above give 1.
    EXPECT_EQ(tool({"preflight", "--endpoint", release}).status, 2) << "--pubkey is needed";
}

// verify reads --version as a manifest's version is read, and holds the package within the
// client's bound.
TEST_F(ReleaseToolTest, VerifyReadsTheVersionAndBoundsThePackageAsTheClientDoes) {
    const std::string package = "MZ 1.0.4";
    const std::string sig = keys_->sign_file("v.exe", package, "-t version:1.0.4");
    const std::string pkg = keys_->path("v.exe");
    const auto verify = [&](const std::string& file, const std::string& version) {
        return tool({"verify", "--package", file, "--signature-file", sig, "--pubkey",
                     keys_->pubkey_base64(), "--version", version});
    };
    // The leading v is dropped before the comparison, so v1.0.4 agrees with the signed
    // version:1.0.4.
    EXPECT_EQ(verify(pkg, "v1.0.4").status, 0);
    const ToolRun leading_zero = verify(pkg, "1.0.04");
    EXPECT_EQ(leading_zero.status, 1);
    // Semantic versioning forbids the leading zero in 04. The text is compared with that of the
    // version parser itself, which shows that verify rejects the version there and does not go on
    // to report a mismatch with the signature.
    EXPECT_EQ(leading_zero.err, base::Version::parse("1.0.04").error().text + "\n");

    // One byte over 1 GiB (a sparse file): refused before the signature is looked at.
    const std::string huge = keys_->path("huge.exe");
    MinisignKeys::write(huge, package);
    // Growing the file to 1073741824 + 1 bytes puts it just past the bound; the added part reads
    // as zeros.
    std::filesystem::resize_file(huge, (std::uintmax_t{1} << 30) + 1);
    const ToolRun too_large = verify(huge, "1.0.4");
    EXPECT_EQ(too_large.status, 1);
    EXPECT_EQ(too_large.err, "the update package is larger than 1 GiB\n");
}

// Each list breaks the command line in its own way: no subcommand, an unknown one, a required
// option missing, an option without its value, an unknown option, a malformed current version, no
// signature, and both forms of signature. All of them end with status 2 and the usage text.
TEST_F(ReleaseToolTest, BadUsage) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {},
             {"publish"},
             {"check"},
             {"check", "--endpoint"},
             {"check", "--endpoint", "https://a.test/", "--bogus"},
             {"check", "--endpoint", "https://a.test/", "--current-version", "one"},
             {"verify", "--package", "p", "--pubkey", "k", "--version", "1.0.4"},
             {"verify", "--package", "p", "--signature", "s", "--signature-file", "f", "--pubkey",
              "k", "--version", "1.0.4"},
         }) {
        const ToolRun run = tool(args);
        // Calling back on the empty first list would be undefined, hence the test before it.
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args.back());
        EXPECT_NE(run.err.find("usage: ventarol-release"), std::string::npos);
    }
    // Help is not an error: it goes to standard output with status 0, even though the required
    // --endpoint is absent.
    const ToolRun help = tool({"check", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: ventarol-release check")) << help.out;
}

}  // namespace
}  // namespace ventarol
