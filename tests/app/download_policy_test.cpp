/*
 * Checks may_download against a table of parsed page URLs with the site host fixed, expecting yes
 * for the ventarol start page and for the exact site host, with or without port 8443, and no for a
 * sibling host, a longer host that merely starts with it, or a data or about URL.
 */
#include "app/download_policy.hpp"

#include <gtest/gtest.h>

namespace ventarol::app {
namespace {

TEST(DownloadPolicy, OnlyTheStartPageAndTheSitesPagesDownload) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"ventarol://localhost/index.html", true},
        {"https://app.ventarol.com.br/relatorios", true},
        {"https://app.ventarol.com.br:8443/relatorios", true},
        {"https://outro.ventarol.com.br/", false},
        {"https://app.ventarol.com.br.example.org/", false},
        {"https://example.org/", false},
        {"data:text/html,oi", false},
        {"about:blank", false},
    };
    for (const auto& [page, allowed] : cases) {
        SCOPED_TRACE(page);
        const auto url = base::Url::parse(page);
        ASSERT_TRUE(url);
        EXPECT_EQ(may_download(*url, "app.ventarol.com.br"), allowed);
    }
}

}  // namespace
}  // namespace ventarol::app
