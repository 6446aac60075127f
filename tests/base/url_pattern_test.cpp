/*
 * Checks the pattern that decides whether a parsed URL belongs to one site. A pattern is created
 * from a scheme, a host and a path, and creation either normalises these or fails with a fixed
 * message. Matching then works on a Url that has already been through the parser, so both sides
 * must reach the same canonical form. The tests cover near-miss hosts, canonical spelling and
 * refused patterns.
 */
#include "base/url_pattern.hpp"

#include <gtest/gtest.h>

namespace ventarol::base {
namespace {

constexpr const char* kSiteHost = "app.example.com.br";

TEST(UrlPattern, MatchesOnlyTheSiteHostOverHttpsOnTheDefaultPort) {
    const auto pattern = UrlPattern::create("https", kSiteHost, "/*").value();
    struct Case {
        const char* url;
        bool matches;
    };
    // User info, path, query and fragment do not affect the result, but scheme, host and port each
    // must agree. Port 443 over http therefore fails on the scheme, and the file URL fails because
    // its host is empty and the name is merely part of the path.
    const Case cases[] = {
        {"https://app.example.com.br/", true},
        {"https://app.example.com.br", true},
        {"https://app.example.com.br/entrar?next=/a#top", true},
        {"https://APP.Example.com.br/x/y/z", true},
        {"https://app.example.com.br:443/x", true},  // the parser drops the default port
        {"https://user:pw@app.example.com.br/", true},
        {"https://other.example.com.br/", false},
        {"https://www.app.example.com.br/", false},  // sub-domain
        {"https://evilapp.example.com.br/", false},
        {"https://app.example.com.br.evil.com/", false},  // site host as a prefix
        {"https://example.com.br/", false},               // parent domain
        {"http://app.example.com.br/", false},
        {"wss://app.example.com.br/", false},
        {"https://app.example.com.br:8443/", false},
        {"http://app.example.com.br:443/", false},
        {"file:///app.example.com.br/", false},
    };
    for (const Case& c : cases) {
        const auto url = Url::parse(c.url).value();
        EXPECT_EQ(pattern.matches(url), c.matches) << c.url;
    }
}

TEST(UrlPattern, CanonicalisesSchemeAndHostLikeTheParser) {
    // The literal is split after \xBC because a hex escape takes in as many hex digits as follow,
    // and the "c" of "cher" is one.
    const auto pattern = UrlPattern::create("HTTPS",
                                            "B\xC3\xBC"
                                            "cher.Example",
                                            "/*")
                             .value();
    EXPECT_EQ(pattern.scheme(), "https");
    EXPECT_EQ(pattern.host(), "xn--bcher-kva.example");
    EXPECT_TRUE(pattern.matches(Url::parse("https://b\xC3\xBC"
                                           "cher.example/a")
                                    .value()));
}

TEST(UrlPattern, RejectsWhatItCannotRepresent) {
    struct Case {
        const char* scheme;
        const char* host;
        const char* path;
        const char* message;
    };
    const Case cases[] = {
        {"", kSiteHost, "/*", "invalid scheme"},
        {"1https", kSiteHost, "/*", "invalid scheme"},
        {"ht tps", kSiteHost, "/*", "invalid scheme"},
        {"https", "", "/*", "empty host"},
        {"https", "*.example.com", "/*", "unsupported host pattern"},
        {"https", "host:8443", "/*", "unsupported host pattern"},
        {"https", "exa mple.com", "/*", "invalid domain character"},
        {"https", kSiteHost, "/", "unsupported path pattern"},
        {"https", kSiteHost, "/app/*", "unsupported path pattern"},
        {"https", kSiteHost, "", "unsupported path pattern"},
    };
    for (const Case& c : cases) {
        const auto pattern = UrlPattern::create(c.scheme, c.host, c.path);
        ASSERT_FALSE(pattern) << c.scheme << " " << c.host << " " << c.path;
        EXPECT_EQ(pattern.error().text, c.message) << c.scheme << " " << c.host << " " << c.path;
    }
}

}  // namespace
}  // namespace ventarol::base
