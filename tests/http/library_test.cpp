// libcurl is loaded by the first request, not with the program or its I/O loop; a library that
// cannot be had fails with the loader's own text.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "base/async/task.hpp"
#include "base/async/thread_pool.hpp"
#include "base/url.hpp"
#include "http/client.hpp"
#include "http/curl_api.hpp"
#include "http/io_loop.hpp"

namespace ventarol::http {
namespace {

bool curl_loaded() {
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    ::dlclose(handle);
    return true;
}

TEST(CurlLibrary, IsLoadedByTheFirstRequestAndNotBefore) {
    base::async::ThreadPool pool{1};
    IoLoop loop{pool};
    auto client = Client::make(loop, Options{});
    ASSERT_TRUE(client) << client.error().text;
    EXPECT_FALSE(curl_loaded());

    // Whether it connects does not matter here; only that it went through libcurl.
    const auto response =
        base::async::block_on(client->get(base::Url::parse("https://127.0.0.1:1/").value(), {}));
    EXPECT_FALSE(response.has_value());
    EXPECT_TRUE(curl_loaded());
}

TEST(CurlLibrary, ThatCannotBeHadFailsWithTheLoadersText) {
    struct Case {
        const char* library;
        std::string loader_text;
    };
    const Case cases[] = {
        {"libventarol-missing.so.0",
         "libventarol-missing.so.0: cannot open shared object file: No such file or directory"},
        // A library without libcurl's functions: the first one looked up is named.
        {"libc.so.6", "undefined symbol: curl_version_info"},
    };
    for (const auto& [library, loader_text] : cases) {
        SCOPED_TRACE(library);
        const auto api = load_curl_api(library);
        ASSERT_FALSE(api);
        const std::string& text = api.error().text;
        EXPECT_TRUE(text.starts_with(std::string(kCurlLibraryError) + ": ")) << text;
        EXPECT_NE(text.find(loader_text), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace ventarol::http
