// The libcurl table of this system (loaded on Linux, linked on Windows): each slot holds the
// function of its name, and the typed setters pass what libcurl reads.

#include "http/curl_api.hpp"

#include <gtest/gtest.h>

namespace ventarol::http {
namespace {

TEST(CurlApi, IsOneSetUpTableWhoseFunctionsWork) {
    const auto api = curl_api();
    ASSERT_TRUE(api) << api.error().text;
    const auto again = curl_api();
    ASSERT_TRUE(again);
    EXPECT_EQ(*api, *again);
    const CurlApi& curl = **api;

    EXPECT_GE(curl.version_info(CURLVERSION_NOW)->version_num, kLeastCurlVersion);

    detail::EasyHandle easy(curl.easy_init(), {&curl});
    ASSERT_TRUE(easy);
    EXPECT_EQ(curl.set_text<CURLOPT_URL>(easy.get(), "https://example.invalid/a"), CURLE_OK);
    EXPECT_EQ(curl.set_long<CURLOPT_MAXREDIRS>(easy.get(), 10), CURLE_OK);
    EXPECT_EQ(curl.set_long<CURLOPT_SSL_OPTIONS>(easy.get(), CURLSSLOPT_REVOKE_BEST_EFFORT),
              CURLE_OK);
    // A value libcurl refuses: the value reaches it as given.
    EXPECT_EQ(curl.set_long<CURLOPT_MAXREDIRS>(easy.get(), -2), CURLE_BAD_FUNCTION_ARGUMENT);
    EXPECT_EQ(curl.get_long<CURLINFO_RESPONSE_CODE>(easy.get()), 0);
    EXPECT_STREQ(curl.get_text<CURLINFO_EFFECTIVE_URL>(easy.get()), "https://example.invalid/a");

    detail::Slist list(curl.slist_append(nullptr, "Accept: x"), {&curl});
    ASSERT_TRUE(list);
    EXPECT_STREQ(list->data, "Accept: x");

    detail::UrlHandle url(curl.url(), {&curl});
    ASSERT_TRUE(url);
    ASSERT_EQ(curl.url_set(url.get(), CURLUPART_URL, "socks5h://proxy.example:1080",
                           CURLU_NON_SUPPORT_SCHEME),
              CURLUE_OK);
    char* host = nullptr;
    ASSERT_EQ(curl.url_get(url.get(), CURLUPART_HOST, &host, 0), CURLUE_OK);
    const detail::CurlString host_text(host, {&curl});
    EXPECT_STREQ(host, "proxy.example");

    detail::MultiHandle multi(curl.multi_init(), {&curl});
    ASSERT_TRUE(multi);
    EXPECT_EQ(curl.multi_wakeup(multi.get()), CURLM_OK);
}

}  // namespace
}  // namespace ventarol::http
