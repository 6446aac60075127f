// Update calls that a hostile server keeps waiting, and calls at the same time: the program's
// task runtime and I/O loop, built and torn down in the order the program uses, go on
// answering other calls while some hang, and closing them ends what is pending at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <latch>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/async/thread_pool.hpp"
#include "commands/dispatcher.hpp"
#include "http/io_loop.hpp"
#include "test_support/hostile.hpp"
#include "test_support/minisign_keys.hpp"
#include "test_support/test_server.hpp"
#include "test_support/wait.hpp"

namespace ventarol::hostile {
namespace {

using nlohmann::json;
using test_support::MinisignKeys;
using test_support::TestServer;

// The program's runtime for the update commands, as main() lays it out: the pool first, then
// the I/O loop on it, then the dispatcher; torn down in reverse, so tasks still pending when
// the loop goes finish on the pool afterwards. The loop is an allocation of its own so that a
// task that reaches for it after the close is caught by AddressSanitizer, rather than reading
// a destroyed object whose bytes happen to be still in place.
struct Runtime {
    explicit Runtime(commands::UpdateEnvironment environment)
        : dispatcher{pool, *loop, std::move(environment)} {}

    base::async::ThreadPool pool{2};
    std::unique_ptr<http::IoLoop> loop = std::make_unique<http::IoLoop>(pool);
    commands::Dispatcher dispatcher;
};

class HostileCloseTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        keys_ = std::make_unique<MinisignKeys>();
        server_ = std::make_unique<TestServer>();
        tmp_ = std::make_unique<TemporaryFolder>();
        const json manifest = {{"version", "1.0.4"},
                               {"url", server_->url("/package")},
                               {"signature", keys_->sign("package", kPackage)}};
        server_->set_routes({
            {"/package", {{"body", kPackage}}},
            {"/newer", {{"body", manifest.dump()}}},
            {"/slow", {{"body", manifest.dump()}, {"delay", 1}}},
            {"/drip", {{"body", manifest.dump()}, {"piece_size", 1}, {"piece_delay", 1}}},
            {"/hang", {{"hang", true}}},
            {"/held", {{"body", manifest.dump()}, {"content_length", 1000}, {"hold_open", true}}},
        });
    }
    static void TearDownTestSuite() {
        tmp_.reset();
        server_.reset();
        keys_.reset();
    }

    static std::string url(std::string_view path, std::string_view listener = "https") {
        return server_->url(path, listener);
    }

    commands::UpdateEnvironment environment() {
        commands::UpdateEnvironment environment;
        environment.platform = update::PlatformIdentity{"windows", "x86_64", "nsis"};
        environment.ca_file = server_->ca_file();
        environment.install = recorded_hand_off(os_);
        return environment;
    }

    static void dispatch(Runtime& runtime, std::string_view command,
                         const std::vector<std::string>& endpoints, Answers& answers) {
        auto app = std::make_shared<FakeApp>(nlohmann::ordered_json{
            {"endpoints", endpoints},
            {"pubkey", keys_->pubkey_base64()},
            {"windows", {{"installMode", "passive"}}},
        });
        shell::CommandCall call{std::string{command}, "{}", shell::AppHandle{app}, "main",
                                answers.responder(),  {}};
        EXPECT_TRUE(runtime.dispatcher(call)) << command;
    }

    // Waits until the server has logged `event` for `path`.
    static bool logged(std::string_view event, std::string_view path) {
        return server_->wait_for([&](const json& entry) {
            return entry.value("event", "") == event && entry.value("path", "") == path;
        });
    }

    static std::size_t requests_of(std::string_view path) {
        return static_cast<std::size_t>(std::ranges::count_if(
            server_->requests(), [&](const json& request) { return request["path"] == path; }));
    }

    // Waits until `path` has been asked for `times` times; false after 20 s.
    static bool asked(std::string_view path, std::size_t times) {
        return test_support::wait_until([&] { return requests_of(path) >= times; },
                                        std::chrono::seconds(20));
    }

    static inline std::unique_ptr<MinisignKeys> keys_;
    static inline std::unique_ptr<TestServer> server_;
    static inline std::unique_ptr<TemporaryFolder> tmp_;
    RecordingOs os_;
};

TEST_F(HostileCloseTest, CallsKeptWaitingHoldBackNoOtherCallAndEndWhenTheProgramCloses) {
    struct Pending {
        const char* scenario;
        std::vector<std::string> endpoints;
        std::string command;
        std::string answer_after_close;
        Answers answers;
    };
    const std::string check{commands::kCheckCommand};
    const std::string install{commands::kInstallCommand};
    const auto sending = [](const std::string& which) {
        return error_answer("error sending request for url (" + which + ")");
    };
    const auto body = [](const std::string& which) {
        return error_answer("request or response body error for url (" + which + ")");
    };
    Pending pending[] = {
        {"manifest dripping one byte a second", {url("/drip")}, check, body(url("/drip")), {}},
        {"request read, never answered", {url("/hang")}, check, sending(url("/hang")), {}},
        {"connection accepted, never answered (no TLS handshake)",
         {url("/newer", "silent")},
         check,
         sending(url("/newer", "silent")),
         {}},
        {"Content-Length beyond the body, connection kept open",
         {url("/held")},
         check,
         body(url("/held")),
         {}},
        // The second endpoint would be tried once the first fails: after the close it fails
        // at once, without a request.
        {"install whose first endpoint never answers",
         {url("/hang"), url("/newer")},
         install,
         sending(url("/newer")),
         {}},
    };

    auto runtime = std::make_unique<Runtime>(environment());
    for (Pending& p : pending) {
        dispatch(*runtime, p.command, p.endpoints, p.answers);
    }
    ASSERT_TRUE(logged("request", "/drip"));
    ASSERT_TRUE(logged("request", "/held"));
    ASSERT_TRUE(asked("/hang", 2));

    // Meanwhile every other call is answered in full, a verified hand-off included.
    Answers version;
    Answers newer;
    Answers installed;
    dispatch(*runtime, commands::kVersionCommand, {url("/newer")}, version);
    dispatch(*runtime, check, {url("/newer")}, newer);
    dispatch(*runtime, install, {url("/newer")}, installed);
    EXPECT_EQ(version.first(), "ok \"1.0.3\"");
    EXPECT_EQ(newer.first(), "ok \"1.0.4\"");
    installed.first();
    const auto starts = os_.take_starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(MinisignKeys::read(starts[0].program), kPackage);
    EXPECT_EQ(starts[0].exit_code, 0);
    tmp_->clear();
    for (Pending& p : pending) {
        EXPECT_EQ(p.answers.count(), 0u) << p.scenario << " was answered before the close";
    }

    const std::size_t newer_requests = requests_of("/newer");

    // Close: the loop, then the pool, as at the program's end. The pool's threads are busy
    // while the loop goes (as when signature checks run at that moment), so the pending calls
    // go on only once the loop object is gone.
    const auto closing = std::chrono::steady_clock::now();
    std::latch loop_gone{1};
    for (int i = 0; i < 2; ++i) {
        runtime->pool.post([&] { loop_gone.wait(); });
    }
    runtime->loop.reset();
    loop_gone.count_down();
    runtime.reset();
    const auto closed = std::chrono::steady_clock::now() - closing;
    std::cout << "closed with " << std::size(pending) << " calls pending in "
              << std::chrono::duration_cast<std::chrono::microseconds>(closed).count() << " us\n";

    for (Pending& p : pending) {
        EXPECT_EQ(p.answers.first(), p.answer_after_close) << p.scenario;
    }
    EXPECT_EQ(requests_of("/newer"), newer_requests) << "nothing asked after the close";
    EXPECT_TRUE(logged("aborted", "/drip")) << "the server saw the client go";
    EXPECT_TRUE(logged("aborted", "/held"));
    EXPECT_TRUE(logged("aborted", "/hang"));
    EXPECT_EQ(os_.take_starts().size(), 0u);
    EXPECT_EQ(tree(tmp_->path()), std::vector<std::string>{}) << "nothing unverified written";
}

TEST_F(HostileCloseTest, TwoConcurrentInstallsEachHandOffTheirOwnVerifiedCopy) {
    Answers first;
    Answers second;
    {
        Runtime runtime(environment());
        dispatch(runtime, commands::kInstallCommand, {url("/slow")}, first);
        dispatch(runtime, commands::kInstallCommand, {url("/slow")}, second);
        first.first();
        second.first();
    }
    // Both manifest requests were in flight together.
    std::vector<std::string> events;
    for (const json& entry : server_->log()) {
        if (entry.value("path", "") == "/slow") {
            events.push_back(entry.value("event", ""));
        }
    }
    EXPECT_EQ(events, (std::vector<std::string>{"request", "request", "complete", "complete"}));

    const auto starts = os_.take_starts();
    ASSERT_EQ(starts.size(), 2u);
    std::set<std::string> folders;
    for (const auto& start : starts) {
        EXPECT_EQ(MinisignKeys::read(start.program), kPackage);
        EXPECT_EQ(start.program.filename(), "Ventarol-1.0.4-installer.exe");
        EXPECT_EQ(start.parameters, "/P /UPDATE /R /ARGS");
        EXPECT_EQ(start.exit_code, 0);
        folders.insert(start.program.parent_path().string());
    }
    EXPECT_EQ(folders.size(), 2u) << "each hand-off writes to a folder of its own";
    tmp_->clear();
}

}  // namespace
}  // namespace ventarol::hostile
