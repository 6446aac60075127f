// Parses arbitrary text as a URL, alone and against a fixed base. A parsed URL's href must
// parse again to the same href, and its accessors must stay inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/url.hpp"

namespace {

using ventarol::base::Url;

void check_round_trip(const Url& url) {
    const auto again = Url::parse(url.href());
    if (!again || again->href() != url.href())
        std::abort();
    // Every component is a view into href; the same parts must come back.
    if (again->scheme() != url.scheme() || again->host() != url.host() ||
        again->port() != url.port() || again->path() != url.path() ||
        again->query() != url.query() || again->fragment() != url.fragment() ||
        again->username() != url.username() || again->password() != url.password()) {
        std::abort();
    }
}

void check(std::string_view text, const Url* base) {
    const auto url = Url::parse(text, base);
    if (!url) {
        if (url.error().text.empty())
            std::abort();
        return;
    }
    check_round_trip(*url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Url kBase = Url::parse("http://user:pass@example.org:8080/a/b/c?q#f").value();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text, nullptr);
    check(text, &kBase);
    return 0;
}
