// Runs the program's update check COUNT times in a row against one endpoint, each with a fresh
// updater as the page command does, waiting for each as the release tool does (http::block_on),
// and prints the elapsed wall time. libcurl is loaded and set up before the clock starts, as it
// is for the floor (libcurl_floor.cpp), which links it. Driven by run.sh.
//
//   ventarol_check_bench URL CA_FILE COUNT

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/async/task.hpp"
#include "base/async/thread_pool.hpp"
#include "http/block_on.hpp"
#include "http/curl_api.hpp"
#include "http/io_loop.hpp"
#include "update/check.hpp"

int main(int argc, char** argv) {
    using namespace ventarol;
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s URL CA_FILE COUNT\n", argv[0]);
        return 2;
    }
    const long count = std::strtol(argv[3], nullptr, 10);
    base::async::ThreadPool pool(2);
    http::IoLoop loop(pool);
    if (auto loaded = http::curl_api(); !loaded) {
        std::fprintf(stderr, "libcurl: %s\n", loaded.error().text.c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        update::Updater updater;
        updater.app_name = "Ventarol";
        updater.current_version = base::Version::parse("1.0.3").value();
        updater.config.endpoints.push_back(base::Url::parse(argv[1]).value());
        updater.platform = {"windows", "x86_64", "nsis"};
        updater.ca_file = argv[2];
        auto result = http::block_on(loop, update::check_for_update(updater, loop));
        if (!result || !*result) {
            std::fprintf(stderr, "check %ld: %s\n", i,
                         result ? "no update" : result.error().text.c_str());
            return 1;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("seconds %.4f\n", elapsed.count());
    return 0;
}
