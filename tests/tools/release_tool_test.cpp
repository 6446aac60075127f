// ventarol-release run as a process: output, error text and exit status of each subcommand.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "commands/minisign_keys.hpp"
#include "support/test_server.hpp"
#include "update/signature.hpp"

namespace ventarol {
namespace {

using nlohmann::json;
using test_support::MinisignKeys;
using test_support::TestServer;

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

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
        const std::string out = keys_->path("stdout");
        const std::string err = keys_->path("stderr");
        const int raw = std::system(
            (command + " >" + quoted(out) + " 2>" + quoted(err) + " </dev/null").c_str());
        return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, MinisignKeys::read(out),
                       MinisignKeys::read(err)};
    }

    static std::string route_url(const std::string& path, const json& route) {
        json routes = routes_;
        routes[path] = route;
        routes_ = routes;
        server_->set_routes(routes_);
        return server_->url(path);
    }

    static inline std::unique_ptr<MinisignKeys> keys_;
    static inline std::unique_ptr<TestServer> server_;
    static inline json routes_ = json::object();
};

TEST_F(ReleaseToolTest, ManifestWrittenByTheToolIsFoundByCheck) {
    const std::string sig = keys_->sign_file("setup.exe", "MZ package");
    const ToolRun manifest = tool({"manifest", "--version", "v1.2.0", "--signature-file", sig,
                                   "--platform", "windows-x86_64-nsis=https://dl.test/setup.exe",
                                   "--platform", "linux-x86_64=https://dl.test/app.deb", "--notes",
                                   "Novidades \"boas\"", "--pub-date", "2024-05-01T12:00:00Z"});
    ASSERT_EQ(manifest.status, 0) << manifest.err;
    const std::string endpoint = route_url("/latest.json", {{"body", manifest.out}});

    const ToolRun check =
        tool({"check", "--endpoint", endpoint, "--current-version", "1.0.3", "--os", "windows",
              "--arch", "x86_64", "--installer", "nsis", "--ca-file", server_->ca_file()});
    ASSERT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.err, "");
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
    ASSERT_EQ(linux_check.status, 0) << linux_check.err;
    EXPECT_EQ(json::parse(linux_check.out)["url"], "https://dl.test/app.deb");
    EXPECT_EQ(tool({"check", "--endpoint", endpoint, "--current-version", "1.2.0", "--ca-file",
                    server_->ca_file()})
                  .out,
              "null\n");
}

TEST_F(ReleaseToolTest, CheckReportsTheClientsErrors) {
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
        std::vector<std::string> args{"check", "--ca-file", server_->ca_file()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = tool(args);
        EXPECT_EQ(run.status, c.status) << c.args.back();
        EXPECT_EQ(run.err, c.err) << c.args.back();
        EXPECT_EQ(run.out, "") << c.args.back();
    }
}

TEST_F(ReleaseToolTest, VerifyRunsTheClientsSignatureCheck) {
    const std::string package = "installer bytes of 1.0.4";
    const std::string sig = keys_->sign_file("package.exe", package);
    const std::string pkg = keys_->path("package.exe");
    const std::string pubkey = keys_->pubkey_base64();
    const std::string sig_base64 = keys_->sign("package.exe", package);

    const ToolRun from_file = tool({"verify", "--package", pkg, "--signature-file", sig, "--pubkey",
                                    pubkey, "--version", "1.0.4"});
    EXPECT_EQ(from_file.status, 0) << from_file.err;
    EXPECT_EQ(from_file.out + from_file.err, "");
    const ToolRun from_text = tool({"verify", "--package", pkg, "--signature", sig_base64,
                                    "--pubkey", pubkey, "--version", "1.0.4"});
    EXPECT_EQ(from_text.status, 0) << from_text.err;

    // A changed package is refused with the client's own text.
    const std::string tampered = keys_->path("tampered.exe");
    MinisignKeys::write(tampered, package + "!");
    std::vector<std::uint8_t> changed(package.begin(), package.end());
    changed.push_back('!');
    const auto expected = update::verify_signature(changed, sig_base64, pubkey, "1.0.4", false);
    ASSERT_FALSE(expected);
    const ToolRun refused = tool({"verify", "--package", tampered, "--signature", sig_base64,
                                  "--pubkey", pubkey, "--version", "1.0.4"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, expected.error().text + "\n");
    EXPECT_EQ(refused.out, "");
}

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
    const ToolRun date = tool({"manifest", "--signature-file", sig, "--version", "1.0.4", "--url",
                               "https://dl.test/a.exe", "--pub-date", "2024-13-01T00:00:00Z"});
    EXPECT_TRUE(date.err.starts_with("invalid value for `pub_date`: ")) << date.err;

    const ToolRun flat = tool({"manifest", "--signature-file", sig, "--version", "1.0.4", "--url",
                               "https://dl.test/a.exe"});
    ASSERT_EQ(flat.status, 0) << flat.err;
    const json written = json::parse(flat.out);
    EXPECT_EQ(written["url"], "https://dl.test/a.exe");
    EXPECT_EQ(written["signature"], base64_of_file(sig));
}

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
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args.back());
        EXPECT_NE(run.err.find("usage: ventarol-release"), std::string::npos);
    }
    const ToolRun help = tool({"check", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: ventarol-release check")) << help.out;
}

}  // namespace
}  // namespace ventarol
