// Downloads one update package and checks its signature with the function the install command
// uses, then prints the elapsed wall time, the package size and the process's peak resident
// memory. Driven by run.sh.
//
//   ventarol_install_bench URL CA_FILE SIGNATURE_FILE PUBKEY_FILE VERSION

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "base/async/task.hpp"
#include "base/async/thread_pool.hpp"
#include "base/base64.hpp"
#include "http/io_loop.hpp"
#include "update/download.hpp"

namespace {

using namespace ventarol;

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string base64_of_file(const char* path) {
    const std::string bytes = read_file(path);
    return base::base64_encode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s URL CA_FILE SIGNATURE_FILE PUBKEY_FILE VERSION\n", argv[0]);
        return 2;
    }
    update::AvailableUpdate available;
    available.currentVersion = "1.0.3";
    available.version = argv[5];
    available.download_url = base::Url::parse(argv[1]).value();
    available.request.ca_file = argv[2];
    available.signature = base64_of_file(argv[3]);
    const std::string pubkey = base64_of_file(argv[4]);

    const auto start = std::chrono::steady_clock::now();
    base::async::ThreadPool pool(2);
    http::IoLoop loop(pool);
    auto package =
        base::async::block_on(update::download_verified_package(loop, available, pubkey, false));
    if (!package) {
        std::fprintf(stderr, "%s\n", package.error().text.c_str());
        return 1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds %.3f\nbytes %zu\npeak_rss_bytes %lld\n", elapsed.count(), package->size(),
                static_cast<long long>(usage.ru_maxrss) * 1024);
    return 0;
}
