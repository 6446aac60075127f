/*
 * Runs the HTTP client against a local test server that the tests share and whose log shows what
 * really arrived. A request first yields its head, as a Response, and then its body, which is
 * either collected by read_all() or pushed into a sink while body_written() reports progress.
 * Failures are compared by exact text, and the stage at which one appears (making the client,
 * getting the head, reading the body) is part of what is checked. The one-argument block_on just
 * waits for a task, while http::block_on is also given the loop and can drive it from the waiting
 * thread. The later tests destroy a loop while requests are pending, so there the order of
 * waiting, destroying and reading results matters.
 */
#include "http/client.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/async/task.hpp"
#include "base/url.hpp"
#include "http/block_on.hpp"
#include "test_support/test_server.hpp"
#include "test_support/wait.hpp"

namespace ventarol::http {
namespace {

using base::async::block_on;
using Bytes = std::vector<std::uint8_t>;
using test_support::TestServer;

// 2^40 bytes, far above the largest body served here (300,000,000). Passed to body_written() it is
// a mark that is never reached, so that call returns only at the body's end or on a failure.
constexpr std::size_t kNoLimit = std::size_t{1} << 40;

Bytes pattern(std::size_t size) {  // the server's generated body: byte i is i % 251
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Because 251 does not divide the piece sizes, a lost or repeated piece shifts all that
        // follows: 16384 % 251 is 69, so after one missing 16384-byte piece the next byte is 69
        // too far on.
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    }
    return bytes;
}

// Gives a text the same type as a body read from the client, so that the two can be compared
// directly.
Bytes text_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The text must parse, since value() is taken unchecked. That holds for the ftp address used below
// as well: it parses here, and the refusal comes from the client.
base::Url url(const std::string& text) {
    return base::Url::parse(text).value();
}

std::string for_url(std::string_view message, const std::string& href) {
    return std::string(message) + " for url (" + href + ")";
}

// A port on 127.0.0.1 where nothing listens.
int closed_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which makes bind() pick a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    // The chosen port is known only to the kernel until it is read back here, in network byte
    // order.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // The socket was bound but never put into listening, and closing it gives the port up, so a
    // connection to it is refused.
    close(fd);
    return ntohs(address.sin_port);
}

// The server lives for the whole suite, so its log also holds the requests of earlier tests; a
// test has to look at the last entry or compare counts from before and after. The pool and the
// loop are made anew for each test.
class HttpClient : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Keys are request paths and values say how to answer. Delays are in seconds, so the 5 s
        // routes lie far beyond the 300 ms limit used below. The server puts its own base address
        // in place of {https} and {http} in a Location.
        server_ = new TestServer(nlohmann::json{
            {"/hello",
             {{"body", "hello"},
              {"headers",
               nlohmann::json::array(
                   {{"Content-Type", "text/plain"}, {"X-Twice", "1"}, {"X-Twice", "2"}})}}},
            {"/status/404", {{"status", 404}, {"body", "missing"}}},
            {"/status/204", {{"status", 204}, {"content_length", "0"}}},
            {"/status/299", {{"status", 299}, {"body", "odd"}}},
            {"/status/500", {{"status", 500}, {"body", "broken"}}},
            {"/big/length", {{"body_size", 3'000'000}, {"piece_size", 16384}}},
            {"/big/chunked", {{"body_size", 1'000'000}, {"chunked", true}}},
            {"/big/close", {{"body_size", 1'000'000}, {"content_length", nullptr}}},
            {"/big/gzip", {{"body_size", 1'000'000}, {"gzip", true}}},
            {"/redirect", {{"status", 302}, {"headers", {{"Location", "{https}/hello"}}}}},
            {"/redirect/relative", {{"status", 301}, {"headers", {{"Location", "/hello"}}}}},
            {"/redirect/to-http", {{"status", 302}, {"headers", {{"Location", "{http}/hello"}}}}},
            {"/redirect/loop", {{"status", 302}, {"headers", {{"Location", "/redirect/loop"}}}}},
            {"/truncated", {{"body_size", 100'000}, {"truncate_at", 1000}}},
            {"/bad-gzip",
             {{"body", "this is not gzip"}, {"headers", {{"Content-Encoding", "gzip"}}}}},
            {"/slow/head", {{"delay", 5}, {"body", "late"}}},
            {"/slow/body", {{"body_size", 20'000}, {"piece_size", 10'000}, {"piece_delay", 5}}},
            {"/slow/second-piece",
             {{"body_size", 20'000}, {"piece_size", 10'000}, {"piece_delay", 1}}},
            {"/endless", {{"body_size", 300'000'000}, {"piece_size", 65536}}},
        });
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    Client client(Options options = {}) {
        // The server's certificate is signed by its own CA, so without this file a request would
        // fail before reaching a route. A file set by the caller is kept.
        if (!options.ca_file) {
            options.ca_file = server_->ca_file();
        }
        // Suits only options that the client accepts, as value() is taken unchecked; the test of
        // unusable proxies calls Client::make itself.
        return Client::make(loop_, std::move(options)).value();
    }

    base::Result<Response> get(const std::string& href, Headers headers = {},
                               Options options = {}) {
        // Blocks until the head is there or the request has failed. The Client is a temporary that
        // is gone when this returns, so the response must be able to go on with its body without
        // it.
        return block_on(client(std::move(options)).get(url(href), std::move(headers)));
    }

    static TestServer& server() { return *server_; }

    // Declared before the loop, which is built on it and has to be destroyed first.
    base::async::ThreadPool pool_{2};
    IoLoop loop_{pool_};

  private:
    static TestServer* server_;
};

TestServer* HttpClient::server_ = nullptr;

TEST_F(HttpClient, SendsTheGivenHeadersAndReadsTheResponse) {
    Options options;
    options.user_agent = "ventarol-test/1.2";
    const auto href = server().url("/hello?x=1");
    auto response = get(href, {{"Accept", "application/json"}, {"X-Extra", "yes"}}, options);
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->status(), 200);
    EXPECT_EQ(response->url().href(), href);
    EXPECT_EQ(response->header("content-TYPE"), "text/plain");
    // The server sends X-Twice as 1 and then 2: for a repeated header the last value is returned.
    EXPECT_EQ(response->header("x-twice"), "2");
    EXPECT_EQ(response->header("x-absent"), std::nullopt);
    EXPECT_EQ(block_on(response->read_all(kNoLimit, "")), text_bytes("hello"));

    // Kept in a local because `seen` below refers into it.
    const auto requests = server().requests();
    ASSERT_FALSE(requests.empty());
    const auto& seen = requests.back();
    EXPECT_EQ(seen["path"], "/hello?x=1");
    EXPECT_EQ(TestServer::header(seen, "Accept"), "application/json");
    EXPECT_EQ(TestServer::header(seen, "User-Agent"), "ventarol-test/1.2");
    EXPECT_EQ(TestServer::header(seen, "X-Extra"), "yes");
}

// Transfers on one loop reuse libcurl's handles: nothing of one request (headers, user agent)
// may reach a later one.
TEST_F(HttpClient, ARequestCarriesNothingOfAnEarlierOne) {
    for (int round = 0; round < 6; ++round) {
        // Rounds 0, 2 and 4 send the extra header and user agent, rounds 1, 3 and 5 do not, so
        // each plain request directly follows one that carried them.
        const bool extra = round % 2 == 0;
        Options options;
        if (extra) {
            options.user_agent = "earlier/1";
        }
        auto response =
            get(server().url("/hello"), extra ? Headers{{"X-Extra", "yes"}} : Headers{}, options);
        ASSERT_TRUE(response) << response.error().text;
        EXPECT_EQ(block_on(response->read_all(kNoLimit, "")), text_bytes("hello"));

        const auto seen = server().requests().back();
        // Comparing with `extra` checks both directions: the value must be there in even rounds
        // and must be missing in odd ones.
        EXPECT_EQ(TestServer::header(seen, "X-Extra") == "yes", extra) << round;
        EXPECT_EQ(TestServer::header(seen, "User-Agent") == "earlier/1", extra) << round;
    }
}

// An error status is not a failed request: 404 and 500 yield a Response with a readable body just
// as 299 does, and 204 yields an empty one.
TEST_F(HttpClient, StatusCodesPassThrough) {
    const std::vector<std::pair<long, std::string>> cases{
        {404, "missing"}, {204, ""}, {299, "odd"}, {500, "broken"}};
    for (const auto& [status, body] : cases) {
        auto response = get(server().url("/status/" + std::to_string(status)));
        ASSERT_TRUE(response) << response.error().text;
        EXPECT_EQ(response->status(), status);
        EXPECT_EQ(block_on(response->read_all(kNoLimit, "")), text_bytes(body)) << status;
    }
}

// Collects what the I/O thread writes; refuses everything past `refuse_after` bytes.
class CollectingSink final : public BodySink {
  public:
    explicit CollectingSink(std::size_t refuse_after = kNoLimit) : refuse_after_(refuse_after) {}
    base::Result<void> write(std::span<const std::uint8_t> bytes) override {
        // Written as a subtraction, which cannot wrap because body never grows past refuse_after_.
        // A write is taken whole or refused whole: with a limit of 100,000 and 98,304 bytes held,
        // 1,696 more fit, so a piece of 16,384 is refused and body stays as it was.
        if (bytes.size() > refuse_after_ - body.size()) {
            return base::fail("the sink is full");
        }
        body.insert(body.end(), bytes.begin(), bytes.end());
        return {};
    }
    // Filled on the I/O thread without a lock, so a test may read it only after body_written() has
    // reported the end of the body.
    Bytes body;

  private:
    std::size_t refuse_after_;
};

TEST_F(HttpClient, BodyArrivesWholeInTheSink) {
    const std::vector<std::pair<std::string, std::size_t>> cases{
        {"/big/length", 3'000'000},  // Content-Length
        {"/big/chunked", 1'000'000},
        {"/big/close", 1'000'000},  // no length: ends when the connection closes
        {"/big/gzip", 1'000'000},   // decoded on the way
    };
    for (const auto& [path, size] : cases) {
        auto response = get(server().url(path));
        ASSERT_TRUE(response) << response.error().text;
        auto sink = std::make_shared<CollectingSink>();
        // The sink is attached after the head has arrived and still receives the body from its
        // first byte, as the comparison with the whole pattern shows.
        response->write_body_to(sink);
        auto written = block_on(response->body_written(kNoLimit));
        ASSERT_TRUE(written) << written.error().text;
        EXPECT_TRUE(written->complete) << path;
        // For the gzip route this is the decoded size, so bytes are counted as the sink gets them
        // and not as they travel.
        EXPECT_EQ(written->bytes, size) << path;
        EXPECT_TRUE(sink->body == pattern(size)) << path << ": " << sink->body.size() << " bytes";
        // After the end, the body stays at its end.
        written = block_on(response->body_written(kNoLimit));
        ASSERT_TRUE(written);
        EXPECT_TRUE(written->complete && written->bytes == size) << path;
    }
}

TEST_F(HttpClient, BodyWrittenToASinkArrivesWholeAndWakesTheReaderInBatches) {
    for (const auto& [path, size] : std::vector<std::pair<std::string, std::size_t>>{
             {"/big/length", 3'000'000}, {"/big/gzip", 1'000'000}}) {
        auto response = get(server().url(path));
        ASSERT_TRUE(response) << response.error().text;
        auto sink = std::make_shared<CollectingSink>();
        response->write_body_to(sink);

        constexpr std::uint64_t batch = 256 * 1024;
        std::uint64_t seen = 0;
        for (;;) {
            // Asks to be woken once another 262,144 bytes have been written, or at the end if that
            // comes first. For 3,000,000 bytes that makes at most 11 wakes before the final one,
            // since 11 batches are 2,883,584 bytes and a twelfth does not fit.
            auto written = block_on(response->body_written(seen + batch));
            ASSERT_TRUE(written) << written.error().text;
            EXPECT_TRUE(written->complete || written->bytes >= seen + batch) << path;
            // Takes the real count and not the mark asked for, because more may have been written
            // by the time the reader wakes; the next mark is reckoned from there.
            seen = written->bytes;
            if (written->complete) {
                break;
            }
        }
        EXPECT_EQ(seen, sink->body.size()) << path;
        EXPECT_TRUE(sink->body == pattern(size)) << path << ": " << sink->body.size() << " bytes";
    }
}

TEST_F(HttpClient, ASinkThatRefusesEndsTheTransferWithItsOwnText) {
    const auto aborted = [](const nlohmann::json& entry) {
        return entry["event"] == "aborted" && entry["path"] == "/endless";
    };
    // The log is shared by the suite and another test aborts /endless too, so only an entry added
    // after this count shows that this transfer was ended.
    const auto aborted_before = std::ranges::count_if(server().log(), aborted);
    auto response = get(server().url("/endless"));
    ASSERT_TRUE(response) << response.error().text;
    response->write_body_to(std::make_shared<CollectingSink>(100'000));
    auto written = block_on(response->body_written(kNoLimit));
    ASSERT_FALSE(written);
    // The sink's own text comes through unchanged, without the "for url" part that the client's
    // own errors carry.
    EXPECT_EQ(written.error().text, "the sink is full");
    // The server notices the closed connection some time after the client has failed, so its log
    // has to be polled.
    EXPECT_TRUE(test_support::wait_until(
        [&] { return std::ranges::count_if(server().log(), aborted) > aborted_before; },
        std::chrono::seconds(5)))
        << "the server kept sending";
}

TEST_F(HttpClient, ReadAllStopsAtTheLimit) {
    auto response = get(server().url("/big/length"));
    ASSERT_TRUE(response);
    // The body has 3,000,000 bytes; passing the limit fails the read with exactly the caller's
    // text and yields no partial body.
    EXPECT_EQ(block_on(response->read_all(1'000'000, "too big")), base::fail("too big"));

    response = get(server().url("/hello"));
    ASSERT_TRUE(response);
    // The limit is inclusive: a body of 5 bytes passes a limit of 5.
    EXPECT_EQ(block_on(response->read_all(5, "too big")), text_bytes("hello"));
}

TEST_F(HttpClient, FollowsRedirectsWithinHttps) {
    for (const std::string path : {"/redirect", "/redirect/relative"}) {
        auto response = get(server().url(path));
        ASSERT_TRUE(response) << response.error().text;
        EXPECT_EQ(response->status(), 200);
        // After a redirect, url() gives the address that answered and not the one asked for, and a
        // relative Location is resolved against the latter.
        EXPECT_EQ(response->url().href(), server().url("/hello"));
        EXPECT_EQ(block_on(response->read_all(kNoLimit, "")), text_bytes("hello"));
    }
}

// Failures before a response: get() itself fails with the client's text for the request URL.
TEST_F(HttpClient, RequestFailuresNameTheRequestUrl) {
    struct Case {
        std::string href;
        std::string_view message;
    };
    const std::vector<Case> cases{
        {"https://127.0.0.1:" + std::to_string(closed_port()) + "/x", kSendError},
        {server().url("/hello", "wrong_host"), kSendError},   // certificate for another name
        {server().url("/hello", "self_signed"), kSendError},  // not signed by the CA file
        {server().url("/redirect/to-http"), kRedirectError},  // https must not fall to http
        {server().url("/redirect/loop"), kRedirectError},
        {"ftp://127.0.0.1/x", kBuilderError},
    };
    for (const auto& c : cases) {
        auto response = get(c.href);
        ASSERT_FALSE(response) << c.href;
        // The text names the address first asked for, even in the redirect cases where a later hop
        // is what failed.
        EXPECT_EQ(response.error().text, for_url(c.message, c.href));
    }
}

// Failures after the head: get() succeeds and reading the body fails.
TEST_F(HttpClient, BodyFailuresNameTheRequestUrl) {
    struct Case {
        std::string path;
        std::string_view message;
    };
    // Both routes send a complete head, so the fault shows only in the body: one promises 100,000
    // bytes and closes after 1,000, the other claims gzip for plain text.
    const std::vector<Case> cases{
        {"/truncated", kBodyError},  // closed before Content-Length bytes
        {"/bad-gzip", kDecodeError},
    };
    for (const auto& c : cases) {
        const auto href = server().url(c.path);
        auto response = get(href);
        ASSERT_TRUE(response) << response.error().text;
        auto body = block_on(response->read_all(kNoLimit, ""));
        ASSERT_FALSE(body) << c.path;
        EXPECT_EQ(body.error().text, for_url(c.message, href));
    }
}

TEST_F(HttpClient, TimeLimitCoversTheWholeRequest) {
    Options options;
    options.timeout = std::chrono::milliseconds(300);

    // This route sends nothing for 5 s, so the limit runs out before there is a head and get()
    // itself fails.
    const auto head_href = server().url("/slow/head");
    auto late_head = get(head_href, {}, options);
    ASSERT_FALSE(late_head);
    EXPECT_EQ(late_head.error().text, for_url(kSendError, head_href));

    // Here the head and the first 10,000 bytes come at once and the second half 5 s later. get()
    // succeeds, and the limit still applies while the body is read, so the failure moves to
    // read_all().
    const auto body_href = server().url("/slow/body");
    auto late_body = get(body_href, {}, options);
    ASSERT_TRUE(late_body) << late_body.error().text;
    auto body = block_on(late_body->read_all(kNoLimit, ""));
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().text, for_url(kBodyError, body_href));
}

TEST_F(HttpClient, UnusableProxyIsABuilderError) {
    // No host, a scheme that is not accepted for a proxy, and a space in the host name. Each is
    // refused when the client is made, so the error text has no request address to name.
    for (const std::string proxy : {"http://", "ftp://127.0.0.1:3128", "http://exa mple:80"}) {
        Options options;
        options.proxy = proxy;
        auto made = Client::make(loop_, options);
        ASSERT_FALSE(made) << proxy;
        EXPECT_EQ(made.error().text, kBuilderError);
    }
    Options usable;
    // A proxy given as host and port without a scheme is accepted.
    usable.proxy = "127.0.0.1:" + std::to_string(closed_port());
    ASSERT_TRUE(Client::make(loop_, usable));
    // The proxy is really used: nothing listens there.
    const auto href = server().url("/hello");
    auto response = get(href, {}, usable);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().text, for_url(kSendError, href));
}

TEST_F(HttpClient, ConcurrentRequestsShareOneLoop) {
    constexpr int kRequests = 12;
    std::mutex mutex;
    std::vector<std::pair<std::string, base::Result<Bytes>>> results;
    std::latch all_done(kRequests);
    const auto http = client();
    for (int i = 0; i < kRequests; ++i) {
        // Requests 0, 3, 6 and 9 fetch the large body and the other eight the small one, so short
        // and long transfers are under way side by side.
        const std::string path = i % 3 == 0 ? "/big/chunked" : "/hello";
        // The lambda captures nothing and gets all it needs as parameters: these are kept in the
        // coroutine's frame, whereas captures would live in the lambda object, which is gone after
        // this statement while the task is still running. The mutex, results and latch go by
        // reference and outlive the tasks because the test waits for the latch.
        base::async::spawn(pool_,
                           [](Client c, std::string p, std::string href, std::mutex& m, auto& out,
                              std::latch& done) -> base::async::Task<> {
                               auto response = co_await c.get(url(href), {});
                               base::Result<Bytes> body = std::unexpected(base::Error{});
                               if (response) {
                                   body = co_await response->read_all(kNoLimit, "");
                               } else {
                                   body = std::unexpected(response.error());
                               }
                               // Taken only after the last co_await. A coroutine may resume on
                               // another thread, and a mutex must be unlocked by the thread that
                               // locked it.
                               std::lock_guard lock(m);
                               out.emplace_back(p, std::move(body));
                               done.count_down();
                           }(http, path, server().url(path), mutex, results, all_done));
    }
    all_done.wait();
    // The last task counts down while it still holds the mutex, so taking it here also waits until
    // that task has let go of it.
    std::lock_guard lock(mutex);
    for (const auto& [path, body] : results) {
        ASSERT_TRUE(body) << path << ": " << body.error().text;
        EXPECT_TRUE(*body == (path == "/hello" ? text_bytes("hello") : pattern(1'000'000))) << path;
    }
}

TEST_F(HttpClient, DroppingAResponseMidBodyCancelsTheTransfer) {
    {
        auto response = get(server().url("/endless"));
        ASSERT_TRUE(response);
        response->write_body_to(std::make_shared<CollectingSink>());
        // Returns as soon as one byte has been written, which leaves the transfer far from its end
        // when the response is destroyed at the end of this block.
        auto written = block_on(response->body_written(1));
        ASSERT_TRUE(written && written->bytes > 0 && !written->complete);
    }
    EXPECT_TRUE(server().wait_for([](const auto& entry) {
        return entry["event"] == "aborted" && entry["path"] == "/endless";
    })) << "the server kept sending";
    // The loop goes on serving other requests.
    auto again = get(server().url("/hello"));
    ASSERT_TRUE(again) << again.error().text;
    EXPECT_EQ(block_on(again->read_all(kNoLimit, "")), text_bytes("hello"));
}

TEST_F(HttpClient, StoppingTheLoopFailsPendingRequests) {
    // A pool and loop of its own, so that the loop can be destroyed in the middle of the test
    // while the pool is still there to run the task that the failure wakes.
    auto pool = std::make_unique<base::async::ThreadPool>(2);
    auto loop = std::make_unique<IoLoop>(*pool);
    Options options;
    options.ca_file = server().ca_file();
    auto http = Client::make(*loop, options).value();

    const auto head_href = server().url("/slow/head");
    std::optional<base::Result<Response>> result;
    std::latch done(1);
    base::async::spawn(
        *pool, [](Client c, std::string href, auto& out, std::latch& s) -> base::async::Task<> {
            out.emplace(co_await c.get(url(href), {}));
            s.count_down();
        }(http, head_href, result, done));

    // A body is being read when the loop stops, too.
    auto reading = block_on(http.get(url(server().url("/slow/body")), {}));
    ASSERT_TRUE(reading) << reading.error().text;
    // Without this wait the loop could be gone before the request was sent, and the test would not
    // cover a request in flight.
    ASSERT_TRUE(server().wait_for([](const auto& entry) {
        return entry["event"] == "request" && entry["path"] == "/slow/head";
    }));

    loop.reset();
    // The result is written on a pool thread; the latch must be passed before it is read.
    done.wait();
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error().text, for_url(kSendError, head_href));
    // The first 10,000 bytes may have arrived before the stop, but a body cut short is a failure
    // and not a short result.
    auto rest = block_on(reading->read_all(kNoLimit, ""));
    ASSERT_FALSE(rest);
    EXPECT_EQ(rest.error().text, for_url(kBodyError, server().url("/slow/body")));

    // A client that outlived its loop fails at once instead of hanging.
    auto late = block_on(http.get(url(head_href), {}));
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().text, for_url(kSendError, head_href));
}

// A task's steps after a head or a body's end, and the thread they ran on.
struct Steps {
    // Starts as an error, so a task that never got as far as reading cannot pass for a success.
    base::Result<Bytes> body = std::unexpected(base::Error{});
    std::thread::id after_head;
    std::thread::id after_body;
    // Empty when no second request was asked for or the first one failed; otherwise the second
    // request's outcome, with its body not yet read.
    std::optional<base::Result<Response>> left_streaming;
};

// The arguments are taken by value because the coroutine is suspended and resumed after the
// caller's temporaries may be gone.
base::async::Task<Steps> read_then_start(Client http, std::string href,
                                         std::optional<std::string> then) {
    Steps steps;
    auto response = co_await http.get(url(href), {});
    // Read straight after the co_await, so it names the thread that resumed the task.
    steps.after_head = std::this_thread::get_id();
    if (!response) {
        steps.body = std::unexpected(response.error());
        // after_body keeps its default value here, which equals no running thread's id.
        co_return steps;
    }
    steps.body = co_await response->read_all(kNoLimit, "");
    steps.after_body = std::this_thread::get_id();
    if (then) {
        // Waits for the head only, so the task ends while this transfer is still open.
        steps.left_streaming.emplace(co_await http.get(url(*then), {}));
    }
    co_return steps;
}

TEST_F(HttpClient, BlockOnMakesTheRequestsOnTheWaitingThreadAndHandsOverWhatIsLeft) {
    const auto here = std::this_thread::get_id();
    const auto http = client();
    Steps steps = http::block_on(
        loop_, read_then_start(http, server().url("/hello"), server().url("/slow/second-piece")));
    ASSERT_TRUE(steps.body) << steps.body.error().text;
    EXPECT_EQ(*steps.body, text_bytes("hello"));
    // Equal ids show that http::block_on ran the loop and resumed the task on the calling thread,
    // without going through the pool.
    EXPECT_EQ(steps.after_head, here);
    EXPECT_EQ(steps.after_body, here);

    // The second response's body is still on its way after the task has ended: the I/O thread
    // goes on with its transfer, and a block_on meanwhile leaves the loop to it.
    ASSERT_TRUE(steps.left_streaming && *steps.left_streaming);
    // Refers into `steps`, which must stay alive until the body has been read below.
    Response& streaming = **steps.left_streaming;
    // The open transfer's second piece comes 1 s after its first, so the I/O thread is still busy
    // with the loop during this call. The task is therefore resumed on another thread, which the
    // check on after_head confirms.
    Steps beside = http::block_on(loop_, read_then_start(http, server().url("/hello"), {}));
    ASSERT_TRUE(beside.body) << beside.body.error().text;
    EXPECT_EQ(*beside.body, text_bytes("hello"));
    EXPECT_NE(beside.after_head, here);
    EXPECT_EQ(block_on(streaming.read_all(kNoLimit, "")), pattern(20'000));
}

TEST_F(HttpClient, StoppingTheLoopFailsTheRequestOfAThreadThatDrivesIt) {
    auto pool = std::make_unique<base::async::ThreadPool>(2);
    auto loop = std::make_unique<IoLoop>(*pool);
    // Made while the loop exists and used after it is gone: the client and both block_on calls
    // below go through this handle and not through the loop itself.
    const LoopHandle handle(*loop);
    Options options;
    options.ca_file = server().ca_file();
    const auto http = Client::make(handle, options).value();
    const auto head_href = server().url("/slow/head");
    // Earlier tests ask for the same path, so the wait below needs a count that has grown and not
    // just an entry that is there.
    const auto asked = [] {
        return std::ranges::count_if(
            server().requests(), [](const auto& entry) { return entry["path"] == "/slow/head"; });
    };
    const auto asked_before = asked();

    std::optional<Steps> steps;
    std::thread waiting(
        [&] { steps.emplace(http::block_on(handle, read_then_start(http, head_href, {}))); });
    // Makes sure the other thread is inside its request, with the head still up to 5 s away,
    // before the loop is destroyed under it.
    ASSERT_TRUE(
        test_support::wait_until([&] { return asked() > asked_before; }, std::chrono::seconds(20)));
    loop.reset();
    // The join comes before `steps` is read, as the other thread writes it.
    waiting.join();
    ASSERT_TRUE(steps && !steps->body);
    EXPECT_EQ(steps->body.error().text, for_url(kSendError, head_href));

    // With the loop gone, block_on still runs the task to its end, and the request inside it fails
    // with the usual send error instead of waiting for a loop that no longer turns.
    Steps late = http::block_on(handle, read_then_start(http, head_href, {}));
    ASSERT_FALSE(late.body);
    EXPECT_EQ(late.body.error().text, for_url(kSendError, head_href));
}

}  // namespace
}  // namespace ventarol::http
