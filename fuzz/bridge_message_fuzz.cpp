// Delivers arbitrary relay messages through the bridge with this program's access policy, as
// if posted from a page whose address is the message's own "url". Nothing may crash, every
// message gets exactly one answer, and only the three page commands from the start page or an
// https page of the site host ever reach the handler.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "settings/access_policy.hpp"
#include "shell/app_handle.hpp"
#include "shell/bridge.hpp"

namespace {

using namespace ventarol;

constexpr std::string_view kSiteHost = "app.ventarol.com.br";

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The bridge never touches the application; every operation here is a fault.
class NoApp final : public shell::AppCore {
  public:
    const settings::ApplicationContext& context() const override { std::abort(); }
    const nlohmann::ordered_json* component_settings(std::string_view) const override {
        std::abort();
    }
    const std::vector<std::string>& arguments() const override { std::abort(); }
    void run_on_main(std::function<void()>) override { std::abort(); }
    void cleanup() override { std::abort(); }
    [[noreturn]] void restart() override { std::abort(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const settings::AccessPolicy policy = [] {
        auto built = settings::AccessPolicy::build(kSiteHost);
        require(built.has_value());
        return std::move(*built);
    }();
    static const shell::AppHandle app{std::make_shared<NoApp>()};

    const std::string_view message(reinterpret_cast<const char*>(data), size);
    const auto decoded = shell::decode_relay_message(message);

    bool reached_handler = false;
    const shell::Bridge bridge(
        [](std::string_view command, std::string_view window, std::string_view webview,
           const settings::Origin& origin) {
            return policy.judge(command, window, webview, origin);
        },
        [&](shell::CommandCall& call) {
            reached_handler = true;
            require(call.name == "versao_app" || call.name == "verificar_atualizacao" ||
                    call.name == "instalar_atualizacao");
            require(nlohmann::json::accept(call.arguments));
            call.responder.respond(shell::CommandResult::success("null"));
            return true;
        });

    int answers = 0;
    bool answered_ok = false;
    std::string answer;
    shell::Responder responder([&](shell::CommandResult result) {
        ++answers;
        answered_ok = result.ok;
        answer = std::move(result.json);
    });
    const shell::CallSite site{"main", "main", decoded ? decoded->page_url : std::string{}};
    bridge.deliver(message, site, app, std::move(responder));

    require(answers == 1);
    require(nlohmann::json::accept(answer));
    require(answered_ok == reached_handler);
    if (reached_handler) {
        require(decoded.has_value());
        const auto page = base::Url::parse(decoded->page_url);
        require(page.has_value());
        const bool local = shell::origin_of(*page).local;
        require(local || (page->scheme() == "https" && page->host() == kSiteHost &&
                          !page->port().has_value()));
    }
    return 0;
}
