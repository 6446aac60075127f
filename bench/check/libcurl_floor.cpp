// What COUNT requests cost libcurl itself, for comparison with the update checks: one thread,
// easy interface, no parsing of the answer. Two ways: a new easy handle for every request
// (connections kept in a share), and one handle reset between requests. Prints the seconds of
// each. Driven by run.sh.
//
//   libcurl_floor URL CA_FILE COUNT

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

bool get(CURL* easy, const char* url, const char* ca_file, curl_slist* headers) {
    curl_easy_setopt(easy, CURLOPT_URL, url);
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    return curl_easy_perform(easy) == CURLE_OK;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s URL CA_FILE COUNT\n", argv[0]);
        return 2;
    }
    const long count = std::strtol(argv[3], nullptr, 10);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    CURLSH* share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);

    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
        const bool ok = get(easy, argv[1], argv[2], headers);
        curl_easy_cleanup(easy);
        if (!ok) {
            return 1;
        }
    }
    const std::chrono::duration<double> fresh = std::chrono::steady_clock::now() - start;

    start = std::chrono::steady_clock::now();
    CURL* easy = curl_easy_init();
    for (long i = 0; i < count; ++i) {
        curl_easy_reset(easy);
        if (!get(easy, argv[1], argv[2], headers)) {
            return 1;
        }
    }
    const std::chrono::duration<double> reused = std::chrono::steady_clock::now() - start;

    std::printf("fresh %.4f\nreused %.4f\n", fresh.count(), reused.count());
    curl_easy_cleanup(easy);
    curl_share_cleanup(share);
    curl_slist_free_all(headers);
    return 0;
}
