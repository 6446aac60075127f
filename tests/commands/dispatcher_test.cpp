// The command dispatcher with an application double, against the scripted HTTPS test server:
// which names it takes, how the update commands run as tasks, and what the page receives.

#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/async/thread_pool.hpp"
#include "http/io_loop.hpp"
#include "test_support/app_double.hpp"
#include "test_support/minisign_keys.hpp"
#include "test_support/test_server.hpp"

namespace ventarol::commands {
namespace {

using nlohmann::json;
using test_support::TestServer;

using test_support::Answers;
using test_support::FakeApp;
constexpr int kRestartedExitCode = FakeApp::kRestartedExitCode;

// What the installer double was handed.
struct Installed {
    // The install callback may run on another thread than the test body, so it fills both vectors
    // under this lock. Entry i of one belongs to entry i of the other.
    std::mutex mutex;
    std::vector<std::string> packages;
    std::vector<update::AvailableUpdate> updates;
};

std::string json_string(std::string_view text) {
    return json(std::string{text}).dump();
}

// One key pair and one server serve the whole suite, while each test gets its own pool, loop,
// dispatcher and installer record.
class DispatcherTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The keys come first because the manifests below need signatures, and the server must run
        // before the routes are built, since manifest() asks it for the package's address.
        keys_ = std::make_unique<test_support::MinisignKeys>();
        server_ = std::make_unique<TestServer>();
        const std::string good = keys_->sign("package", kPackage);
        // A well-formed signature by the right key, but over other bytes. /bad-signature pairs it
        // with /package, so the download succeeds and only the verification can fail.
        const std::string other = keys_->sign("other", "some other bytes");
        const std::string deb = keys_->sign("deb", kDebPackage);
        server_->set_routes({
            {"/newer", manifest("1.0.4", "/package", good)},
            {"/slow", slow(manifest("1.0.4", "/package", good))},
            {"/same", manifest("1.0.3", "/package", good)},
            {"/204", {{"status", 204}}},
            {"/missing-package", manifest("1.0.4", "/absent.exe", good)},
            {"/bad-signature", manifest("1.0.4", "/package", other)},
            {"/package", {{"body", kPackage}}},
            {"/deb-newer", manifest("1.0.4", "/deb-package", deb)},
            {"/deb-package", {{"body", kDebPackage}}},
        });
    }
    static void TearDownTestSuite() {
        server_.reset();
        keys_.reset();
    }
    // The server's request log grows through the whole suite. Remembering its length here lets
    // new_paths() report this test's requests alone: after 5 earlier requests it starts at index
    // 5.
    void SetUp() override { first_request_ = server_->requests().size(); }

    static constexpr const char* kPackage = "MZ installer bytes of 1.0.4";
    static constexpr const char* kDebPackage = "!<arch>\ndebian-binary   1700000000  0     0";

    static json slow(json route) {
        // The route was passed by value, so the same manifest can be served at once under /newer
        // and late under /slow.
        route["delay"] = 1.5;
        return route;
    }

    static json manifest(std::string_view version, std::string_view package_path,
                         const std::string& signature) {
        // The manifest is the inner object. It is dumped to text because the route around it
        // serves its body as a string.
        const json body = {
            {"version", version}, {"url", server_->url(package_path)}, {"signature", signature}};
        return {{"body", body.dump()}};
    }

    // An application whose updater settings name these server paths (or other URLs).
    static std::shared_ptr<FakeApp> app_with(const std::vector<std::string>& endpoints) {
        // The endpoint list starts as an explicit array, so an application without endpoints has
        // an empty list in its settings and not a missing member.
        nlohmann::ordered_json settings = {{"endpoints", nlohmann::ordered_json::array()},
                                           {"pubkey", keys_->pubkey_base64()},
                                           {"windows", {{"installMode", "passive"}}}};
        for (const auto& endpoint : endpoints) {
            settings["endpoints"].push_back(endpoint.starts_with("/") ? server_->url(endpoint)
                                                                      : endpoint);
        }
        return std::make_shared<FakeApp>(
            std::move(settings), std::vector<std::string>{"/opt/ventarol/ventarol", "--minimized"});
    }

    UpdateEnvironment environment() {
        UpdateEnvironment environment;
        environment.platform = update::PlatformIdentity{"windows", "x86_64", "nsis"};
        environment.ca_file = server_->ca_file();
        // The dispatcher's initializer already calls environment(), before a test body runs. The
        // callback therefore holds the fixture and reads install_succeeds_ when it is called, so a
        // test can still change the flag after construction.
        environment.install = [this](std::span<const std::uint8_t> package,
                                     const update::AvailableUpdate& update) -> base::Result<void> {
            std::lock_guard lock(installed_.mutex);
            installed_.packages.emplace_back(package.begin(), package.end());
            installed_.updates.push_back(update);
            // Failure is the default because an install that returns success makes the application
            // restart, which ends the process. Only the death test sets the flag.
            if (install_succeeds_) {
                return {};
            }
            return base::fail(kInstallerError);
        };
        return environment;
    }

    // Dispatches one call; returns the dispatcher's handled flag.
    bool dispatch(std::string name, const std::shared_ptr<FakeApp>& app, Answers& answers,
                  std::string arguments = "{}") {
        // The call is a local that ends with this function, so a later answer depends on the
        // dispatcher having taken what its task needs out of it.
        shell::CommandCall call{std::move(name), std::move(arguments), shell::AppHandle{app},
                                "main",          answers.responder(),  {}};
        return dispatcher(call);
    }

    std::vector<std::string> new_paths() {
        std::vector<std::string> paths;
        const auto all = server_->requests();
        for (std::size_t i = first_request_; i < all.size(); ++i) {
            paths.push_back(all[i].at("path").get<std::string>());
        }
        return paths;
    }

    static constexpr const char* kInstallerError = "installer said \"no\"\nand stopped";

    static inline std::unique_ptr<test_support::MinisignKeys> keys_;
    static inline std::unique_ptr<TestServer> server_;
    std::size_t first_request_ = 0;
    // Declared before the pool and the dispatcher, and so destroyed after them: the install
    // callback writes here and must not outlive its target.
    Installed installed_;
    bool install_succeeds_ = false;
    base::async::ThreadPool pool{2};
    http::IoLoop loop{pool};
    // Built last and destroyed first, since it works on the pool and the loop above. Reordering
    // these three members would hand it objects that do not exist yet.
    Dispatcher dispatcher{pool, loop, environment()};
};

TEST_F(DispatcherTest, AnswersTheVersionWithinTheDispatch) {
    auto app = app_with({"/newer"});
    // The arguments have no influence: an empty object, an unknown member and a bare null all give
    // the same version.
    for (const char* arguments : {"{}", R"({"anything":[1,2]})", "null"}) {
        Answers answers;
        EXPECT_TRUE(dispatch("versao_app", app, answers, arguments));
        EXPECT_EQ(answers.count(), 1u) << "answered before the dispatch returned";
        EXPECT_EQ(answers.only(), "ok \"1.0.3\"");
    }
    EXPECT_TRUE(new_paths().empty());
}

TEST_F(DispatcherTest, TakesOnlyTheExactNames) {
    auto app = app_with({"/newer"});
    // Near misses in case, surrounding blanks, a trailing newline and the empty name pin down an
    // exact comparison with no trimming or folding.
    for (const char* name : {"Versao_app", " versao_app", "versao_app ", "VERIFICAR_ATUALIZACAO",
                             "instalar_atualizacao\n", "", "plugin:updater|check"}) {
        Answers answers;
        // Built here and not through dispatch(), because the call has to be examined afterwards: a
        // refused call must still own its responder, or the shell could no longer answer it.
        shell::CommandCall call{name, "{}", shell::AppHandle{app}, "main", answers.responder(), {}};
        EXPECT_FALSE(dispatcher(call)) << '"' << name << '"';
        EXPECT_TRUE(call.responder) << "the call stays with the shell: \"" << name << '"';
    }
    EXPECT_TRUE(new_paths().empty());
}

TEST_F(DispatcherTest, CheckLeavesTheDispatchAndAnswersLater) {
    auto app = app_with({"/slow"});
    Answers answers;
    EXPECT_TRUE(dispatch("verificar_atualizacao", app, answers));
    // The server waits 1.5 s before it answers; the dispatch is long back by then.
    EXPECT_EQ(answers.count(), 0u);
    EXPECT_EQ(answers.only(), "ok \"1.0.4\"");
    EXPECT_EQ(new_paths(), std::vector<std::string>{"/slow"}) << "nothing downloaded";
}

TEST_F(DispatcherTest, ConcurrentChecksAreEachAnswered) {
    auto app = app_with({"/slow"});
    Answers first;
    Answers second;
    EXPECT_TRUE(dispatch("verificar_atualizacao", app, first));
    EXPECT_TRUE(dispatch("verificar_atualizacao", app, second));
    EXPECT_EQ(first.only(), "ok \"1.0.4\"");
    EXPECT_EQ(second.only(), "ok \"1.0.4\"");
    // Two requests show that the second check does its own work and is not served from the first
    // one's result.
    EXPECT_EQ(new_paths(), (std::vector<std::string>{"/slow", "/slow"}));
}

TEST_F(DispatcherTest, CheckAnswers) {
    struct Case {
        std::vector<std::string> endpoints;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "error " + json_string("Updater does not have any endpoints set.")},
        {{"/same"}, "ok null"},
        {{"/204"}, "ok null"},
        {{"/absent.json"},
         "error " + json_string("Could not fetch a valid release JSON from the remote")},
        {{"https://127.0.0.1:1/latest.json"},
         "error " + json_string("error sending request for url (https://127.0.0.1:1/latest.json)")},
    };
    for (const Case& c : cases) {
        Answers answers;
        EXPECT_TRUE(dispatch("verificar_atualizacao", app_with(c.endpoints), answers));
        EXPECT_EQ(answers.only(), c.expected) << (c.endpoints.empty() ? "" : c.endpoints[0]);
    }
    // Five cases leave three paths: the empty endpoint list asks nobody, and port 1 does not
    // belong to the test server.
    EXPECT_EQ(new_paths(), (std::vector<std::string>{"/same", "/204", "/absent.json"}));
}

TEST_F(DispatcherTest, InstallWithoutUpdateAnswersNullAndDownloadsNothing) {
    Answers answers;
    EXPECT_TRUE(dispatch("instalar_atualizacao", app_with({"/same"}), answers));
    EXPECT_EQ(answers.only(), "ok null");
    // The manifest offers 1.0.3, the version already running, so the install ends after the
    // manifest and /package is never requested.
    EXPECT_EQ(new_paths(), std::vector<std::string>{"/same"});
    EXPECT_TRUE(installed_.packages.empty());
}

TEST_F(DispatcherTest, InstallStopsBeforeTheInstallerOnDownloadOrSignatureFailure) {
    Answers missing;
    EXPECT_TRUE(dispatch("instalar_atualizacao", app_with({"/missing-package"}), missing));
    EXPECT_EQ(missing.only(),
              "error " + json_string("`Download request failed with status: 404 Not Found`"));

    Answers forged;
    EXPECT_TRUE(dispatch("instalar_atualizacao", app_with({"/bad-signature"}), forged));
    // Unlike the download error above, the wording is left open here; what counts is one failed
    // answer that carries more than null.
    const auto results = forged.wait_for(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].ok);
    EXPECT_NE(results[0].json, "null");

    EXPECT_TRUE(installed_.packages.empty()) << "nothing may reach the installer";
    // The signature covers the package bytes, so /package is fetched before the forgery can show.
    // The missing package fails one step earlier, at /absent.exe.
    EXPECT_EQ(new_paths(), (std::vector<std::string>{"/missing-package", "/absent.exe",
                                                     "/bad-signature", "/package"}));
}

TEST_F(DispatcherTest, InstallHandsTheVerifiedPackageOverAndReportsItsFailureUnchanged) {
    auto app = app_with({"/newer"});
    Answers answers;
    EXPECT_TRUE(dispatch("instalar_atualizacao", app, answers));
    EXPECT_EQ(answers.only(), "error " + json_string(kInstallerError));
    // Decoding the answer again shows that the quotes and the line break of the installer's text
    // survive the JSON encoding.
    EXPECT_EQ(json::parse(answers.wait_for(1)[0].json), kInstallerError);

    std::lock_guard lock(installed_.mutex);
    ASSERT_EQ(installed_.packages.size(), 1u);
    EXPECT_EQ(installed_.packages[0], kPackage);
    const update::AvailableUpdate& update = installed_.updates[0];
    EXPECT_EQ(update.version, "1.0.4");
    EXPECT_EQ(update.installer.app_name, "Ventarol");
    // The application was started as "/opt/ventarol/ventarol --minimized"; the program path is
    // left out and only the real arguments are handed on.
    EXPECT_EQ(update.installer.program_args, std::vector<std::string>{"--minimized"});
    EXPECT_EQ(update.installer.config.windows.install_mode, update::InstallMode::passive);
    ASSERT_TRUE(update.installer.before_exit);
    // The installer double never runs this action itself, so the test calls it once and expects
    // the clean-up count to be exactly 1.
    update.installer.before_exit();
    EXPECT_EQ(app->cleanups, 1) << "the before-exit action is the application's clean-up";
}

TEST_F(DispatcherTest, ADebianPackageIsTakenOnlyByABuildPackagedAsOne) {
    // The system's own installation step: a build of another installer kind hands the verified
    // package to the installer hand-off, which refuses it before writing anything.
    for (const auto& platform : {update::PlatformIdentity{"linux", "x86_64", "unknown"},
                                 update::PlatformIdentity{"windows", "x86_64", "nsis"}}) {
        UpdateEnvironment system = environment();
        system.install = nullptr;
        system.platform = platform;
        // The fixture's dispatcher was built with the installer double, so this one gets its own
        // environment while sharing the pool and loop.
        Dispatcher with_system{pool, loop, system};
        Answers answers;
        shell::CommandCall call{
            "instalar_atualizacao", "{}", shell::AppHandle{app_with({"/deb-newer"})}, "main",
            answers.responder(),    {}};
        EXPECT_TRUE(with_system(call));
        EXPECT_EQ(answers.only(), "error " + json_string("invalid updater binary format"))
            << platform.installer_kind;
    }
    // One download for each platform: the refusal comes after the package was fetched, not from
    // the manifest alone.
    EXPECT_EQ(std::ranges::count(new_paths(), "/deb-package"), 2);
}

TEST_F(DispatcherTest, InstallThatReturnsRestartsTheApplication) {
    // This style runs the test program anew for the child instead of continuing from a fork, which
    // matters because the pool's threads are already running. The child repeats the test from its
    // start and so also passes the line that sets install_succeeds_.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    install_succeeds_ = true;
    EXPECT_EXIT(
        {
            auto app = app_with({"/newer"});
            // The death test's process ends without tearing down the suite: stop its own server
            // (which would hold the result pipe open) and remove its keys first.
            app->before_restart = [] {
                server_.reset();
                keys_.reset();
            };
            Answers answers;
            dispatch("instalar_atualizacao", app, answers);
            answers.wait_for(1);  // never answered: the restart ends the process first
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(kRestartedExitCode), "");
}

}  // namespace
}  // namespace ventarol::commands
