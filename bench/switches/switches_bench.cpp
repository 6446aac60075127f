// Context switches of this process per request, and while idle: the sum of voluntary and
// nonvoluntary switches over /proc/self/task/*/status, before and after COUNT GETs of one URL.
// Five ways, each on the same URL:
//   read_all   our client, body read whole (as the update check reads its manifest), waited for
//              on this thread while the I/O thread drives the transfer (base::async::block_on)
//   driven     the same, waited for in http::block_on, which drives the transfer itself
//   sink       our client, body written to a sink, the reader waking at its end
//   easy       libcurl's easy interface in this thread, one handle reset between requests
//   idle       after one more request through our client: IDLE seconds of nothing, in all
// The loop and the pool are made once and live through every way, so no thread counted leaves.
// Driven by run.sh.
//
//   ventarol_switches_bench URL CA_FILE COUNT IDLE_SECONDS

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "base/async/task.hpp"
#include "base/async/thread_pool.hpp"
#include "http/block_on.hpp"
#include "http/client.hpp"
#include "http/io_loop.hpp"

namespace {

using namespace ventarol;

constexpr std::size_t kBodyLimit = std::size_t{1} << 20;

long task_switches(const std::filesystem::path& status) {
    std::ifstream in(status);
    long sum = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("voluntary_ctxt_switches:") ||
            line.starts_with("nonvoluntary_ctxt_switches:")) {
            sum += std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
        }
    }
    return sum;
}

long process_switches() {
    long sum = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        sum += task_switches(task.path() / "status");
    }
    return sum;
}

class Discard final : public http::BodySink {
  public:
    base::Result<void> write(std::span<const std::uint8_t>) override { return {}; }
};

base::async::Task<bool> get_read_all(const http::Client& client, const base::Url& url) {
    http::Headers headers{{"Accept", "application/json"}};
    auto response = co_await client.get(url, std::move(headers));
    if (!response) {
        co_return false;
    }
    auto body = co_await response->read_all(kBodyLimit, "too big");
    co_return body.has_value();
}

base::async::Task<bool> get_sink(const http::Client& client, const base::Url& url) {
    http::Headers headers{{"Accept", "application/json"}};
    auto response = co_await client.get(url, std::move(headers));
    if (!response) {
        co_return false;
    }
    response->write_body_to(std::make_shared<Discard>());
    auto written = co_await response->body_written(kBodyLimit);
    co_return written && written->complete;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

bool easy_get(CURL* easy, const char* url, const char* ca_file, curl_slist* headers) {
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, url);
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    return curl_easy_perform(easy) == CURLE_OK;
}

// Runs `request` COUNT times and prints the switches per request; false when one failed.
template <class Request>
bool measure(const char* name, long count, Request request) {
    const long before = process_switches();
    for (long i = 0; i < count; ++i) {
        if (!request()) {
            std::fprintf(stderr, "%s: request %ld failed\n", name, i);
            return false;
        }
    }
    const long after = process_switches();
    std::printf("%-9s %.2f per request\n", name,
                static_cast<double>(after - before) / static_cast<double>(count));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s URL CA_FILE COUNT IDLE_SECONDS\n", argv[0]);
        return 2;
    }
    const auto url = base::Url::parse(argv[1]).value();
    const long count = std::strtol(argv[3], nullptr, 10);
    const long idle_seconds = std::strtol(argv[4], nullptr, 10);

    base::async::ThreadPool pool(2);
    http::IoLoop loop(pool);
    http::Options options;
    options.ca_file = argv[2];
    const auto client = http::Client::make(loop, std::move(options)).value();
    // One request first, so that libcurl is loaded and the loop's thread is running.
    if (!base::async::block_on(get_read_all(client, url))) {
        std::fprintf(stderr, "the first request failed\n");
        return 1;
    }

    curl_global_init(CURL_GLOBAL_DEFAULT);
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    CURL* easy = curl_easy_init();
    const bool ok =
        measure("read_all", count,
                [&] { return base::async::block_on(get_read_all(client, url)); }) &&
        measure("driven", count, [&] { return http::block_on(loop, get_read_all(client, url)); }) &&
        measure("sink", count, [&] { return base::async::block_on(get_sink(client, url)); }) &&
        measure("easy", count, [&] { return easy_get(easy, argv[1], argv[2], headers); });
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    if (!ok) {
        return 1;
    }

    if (!base::async::block_on(get_read_all(client, url))) {
        return 1;
    }
    const long before = process_switches();
    std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
    // The main thread's own sleep costs it one switch; the rest are the other threads'.
    std::printf("idle      %ld in %ld s, of which 1 is this thread's sleep\n",
                process_switches() - before, idle_seconds);
    return 0;
}
