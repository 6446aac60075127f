// Judges arbitrary calls: command name, window label, webview label, page ("local" or a URL)
// and a wildcard pattern, one per line. Nothing may crash, and a call may be admitted only for
// one of the three page commands, in window "main", from the start page or an https page of
// the site host on its default port.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/access_policy.hpp"

namespace {

using namespace ventarol;

constexpr std::string_view kSiteHost = "app.ventarol.com.br";
constexpr std::array<std::string_view, 3> kCommands = {"versao_app", "verificar_atualizacao",
                                                       "instalar_atualizacao"};

// Splits off the text up to the next newline (or the rest).
std::string_view next_field(std::string_view& input) {
    const auto end = input.find('\n');
    const auto field = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return field;
}

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool is_command(std::string_view name) {
    for (const auto command : kCommands) {
        if (name == command) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const settings::AccessPolicy policy = [] {
        auto built = settings::AccessPolicy::build(kSiteHost);
        require(built.has_value());
        return std::move(*built);
    }();

    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto command = next_field(input);
    const auto window = next_field(input);
    const auto webview = next_field(input);
    const auto page = next_field(input);
    const auto pattern = next_field(input);

    auto url = base::Url::parse(page);
    const auto origin = (page == "local" || !url) ? settings::Origin::make_local()
                                                  : settings::Origin::make_remote(*url);

    if (const auto admitted = policy.judge(command, window, webview, origin)) {
        require(is_command(command) && window == "main" && !admitted->empty());
        if (!origin.local) {
            require(origin.url->scheme() == "https" && origin.url->host() == kSiteHost &&
                    !origin.url->port());
        }
    }

    // A pattern without wildcard characters matches only itself; "*" matches everything.
    const bool literal = pattern.find_first_of("*?[") == std::string_view::npos;
    const bool matched = settings::wildcard_match(pattern, window);
    require(!literal || matched == (pattern == window));
    require(settings::wildcard_match("*", window));
    return 0;
}
