// libcurl is loaded by the first request, not with the program or its I/O loop.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "base/async/task.hpp"
#include "base/async/thread_pool.hpp"
#include "base/url.hpp"
#include "http/client.hpp"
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

}  // namespace
}  // namespace ventarol::http
