// Reading Windows' proxy lists and bypass lists, the texts of the user's Internet settings.

#include "platform/system_proxy.hpp"

#include <gtest/gtest.h>

namespace ventarol::platform {
namespace {

TEST(ProxyList, ThePerSchemeEntryWinsOverTheOneForEveryScheme) {
    struct Case {
        std::string_view list;
        std::string_view scheme;
        // No value means no proxy applies: an empty list, entries for other schemes only, or an
        // entry with nothing after its equals sign.
        std::optional<std::string> proxy;
    };
    const Case cases[] = {
        {"proxy.lan:3128", "https", "http://proxy.lan:3128"},
        {"http=web.lan:80;https=tls.lan:8443", "https", "http://tls.lan:8443"},
        {"http=web.lan:80;https=tls.lan:8443", "http", "http://web.lan:80"},
        {"HTTPS=tls.lan:8443 all.lan:3128", "https", "http://tls.lan:8443"},
        {"ftp=ftp.lan:21; all.lan:3128", "https", "http://all.lan:3128"},
        {"first.lan:1; second.lan:2", "https", "http://first.lan:1"},
        {"socks5://s.lan:1080", "https", "socks5://s.lan:1080"},
        {"http=web.lan:80", "https", std::nullopt},
        {"https=", "https", std::nullopt},
        {"", "https", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proxy_from_list(c.list, c.scheme), c.proxy) << c.list << " / " << c.scheme;
    }
}

TEST(ProxyBypass, LocalNamesAndWildcardPatterns) {
    struct Case {
        std::string_view list;
        std::string_view host;
        bool bypassed;
    };
    const Case cases[] = {
        {"<local>", "intranet", true},
        {"<local>", "app.ventarol.com.br", false},
        {"*.ventarol.com.br", "app.ventarol.com.br", true},
        {"*.VENTAROL.com.br", "app.ventarol.com.br", true},
        {"*.ventarol.com.br", "ventarol.com.br", false},
        {"10.*;192.168.?.1", "192.168.0.1", true},
        {"10.*;192.168.?.1", "192.168.10.1", false},
        {"other.lan <local>  *.com.br", "app.ventarol.com.br", true},
        {"app.ventarol.com", "app.ventarol.com.br", false},
        {"", "intranet", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bypasses(c.list, c.host), c.bypassed) << c.list << " / " << c.host;
    }
}

}  // namespace
}  // namespace ventarol::platform
