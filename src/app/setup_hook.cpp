#include "app/setup_hook.hpp"

#include <utility>

#include "app/download_policy.hpp"
#include "app/navigation_policy.hpp"
#include "settings/build_config.hpp"
#include "settings/names.hpp"
#include "settings/product.hpp"
#include "shell/focus_memory_rule.hpp"

namespace ventarol::app {

namespace {

constexpr std::string_view kStartPage = "index.html";
constexpr std::string_view kTitle = "Ventarol";
constexpr shell::Size kInnerSize{1280, 800};
constexpr shell::Size kMinInnerSize{380, 600};
constexpr shell::Rgba kBackground{4, 13, 32, 255};

void append_product_tag(shell::Engine& engine) {
    auto* user_agent = engine.user_agent();
    if (user_agent == nullptr) {
        return;
    }
    // The tag goes after the engine's own text, so that text must be read first; if reading fails,
    // the user agent stays as it was.
    const auto current = user_agent->get();
    if (!current) {
        return;
    }
    (void)user_agent->set(*current + " " + std::string{settings::kProductTag});
}

}  // namespace

base::Result<shell::WindowHandle> open_main_window(shell::AppHandle app,
                                                   shell::RefusedNavigation on_refused) {
    auto window = shell::WindowBuilder{std::move(app), std::string{settings::kMainWindowLabel},
                                       std::string{kStartPage}}
                      .title(std::string{kTitle})
                      .inner_size(kInnerSize)
                      .min_inner_size(kMinInnerSize)
                      .centered()
                      .background(kBackground)
                      .engine_arguments(std::string{kMainWindowEngineArguments})
                      .on_refused_navigation(std::move(on_refused))
                      .downloads_from([](const base::Url& page) {
                          return may_download(page, settings::build_config::kSiteHost);
                      })
                      .build();
    if (!window) {
        return std::unexpected(window.error());
    }
    (*window)->with_engine(append_product_tag);
    (*window)->add_event_listener(shell::focus_memory_rule(*window));
    return window;
}

base::Result<void> setup(shell::AppHandle app) {
    VENTAROL_TRY(window, open_main_window(std::move(app), hand_out_refused()));
    return {};
}

}  // namespace ventarol::app
