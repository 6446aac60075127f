// Reads a release manifest the way the update check does with a response body (the JSON
// document, which the available update keeps as the raw manifest, and the decoded manifest)
// COUNT times, and prints the time and the heap allocations of one read.
//
//   ventarol_manifest_bench [COUNT [FILE]]    (default 20000 reads of a typical manifest)

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "update/manifest.hpp"

namespace {

// Heap use of the whole process, counted by the replaced operator new below. Only this
// benchmark replaces it.
std::size_t allocations = 0;
std::size_t allocated_bytes = 0;

// A manifest as a release publishes it: five platforms, each with a signature of the size a
// minisign signature file has in Base64, notes and a date.
std::string typical_manifest() {
    const std::string signature(436, 'R');
    std::string body = R"({"version":"v1.4.2","notes":")";
    body += std::string(600, 'n');
    body += R"(","pub_date":"2026-11-30T18:04:11Z","platforms":{)";
    const char* keys[] = {"windows-x86_64-nsis", "windows-x86_64", "linux-x86_64-deb",
                          "linux-x86_64", "darwin-aarch64"};
    bool first = true;
    for (const char* key : keys) {
        body += first ? "" : ",";
        first = false;
        body += std::string{"\""} + key + R"(":{"url":"https://downloads.ventarol.test/desktop/)" +
                key + R"(/Ventarol_1.4.2_setup.bin","signature":")" + signature + "\"}";
    }
    body += "}}";
    return body;
}

// One read as the check does it; false when the body does not decode.
bool read_once(const std::string& body) {
    auto document = ventarol::update::parse_manifest_document(body);
    if (!document) {
        return false;
    }
    return ventarol::update::decode_manifest(*document).has_value();
}

}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    allocated_bytes += size;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
    std::string body = typical_manifest();
    if (argc > 2) {
        std::ifstream in(argv[2], std::ios::binary);
        body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (count <= 0 || !read_once(body)) {
        std::fprintf(stderr, "usage: %s [COUNT [FILE]]; FILE must hold a valid manifest\n",
                     argv[0]);
        return 2;
    }

    const std::size_t allocations_before = allocations;
    const std::size_t bytes_before = allocated_bytes;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        if (!read_once(body)) {
            return 1;
        }
    }
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;
    std::printf("body bytes %zu\n", body.size());
    std::printf("microseconds per read %.2f\n", elapsed.count() / static_cast<double>(count));
    std::printf("allocations per read %.1f\n",
                static_cast<double>(allocations - allocations_before) / static_cast<double>(count));
    std::printf("bytes allocated per read %.0f\n",
                static_cast<double>(allocated_bytes - bytes_before) / static_cast<double>(count));
    return 0;
}
