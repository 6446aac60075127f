/*
 * Runs open_main_window against a fake application and window and checks what reaches them: the
 * window's specification, the user agent and the focus listener. Each test builds an Opened, may
 * change its fakes, then calls open() and reads what was recorded. A user agent that cannot be
 * changed is tolerated; a window that cannot be built ends the hook.
 */
#include "app/setup_hook.hpp"

#include <gtest/gtest.h>

#include "test_support/app_double.hpp"
#include "test_support/fake_window.hpp"

namespace ventarol::app {
namespace {

using test_support::FakeApp;
using test_support::FakeWindow;

// The lambdas capture `this`, and the refusal callback stays reachable through the recorded spec,
// so an Opened must stay where it was built; deleting the copies also rules out moves.
struct Opened {
    std::shared_ptr<FakeApp> app = std::make_shared<FakeApp>();
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>("main");
    int refused = 0;

    explicit Opened(const std::function<void(FakeWindow&)>& prepare = {}) {
        if (prepare) {
            prepare(*window);
        }
        app->window_factory = [this](shell::WindowSpec) { return window; };
    }
    ~Opened() { window->close(); }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    base::Result<shell::WindowHandle> open() {
        return open_main_window(shell::AppHandle{app}, [this](const base::Url&) { ++refused; });
    }
};

TEST(SetupHook, OpensTheMainWindowOnTheStartPage) {
    Opened opened;
    ASSERT_TRUE(opened.open().has_value());
    ASSERT_EQ(opened.app->specs.size(), 1u);
    const auto& spec = opened.app->specs[0];
    EXPECT_EQ(spec.label, "main");
    EXPECT_EQ(spec.page, "index.html");
    EXPECT_EQ(spec.title, "Ventarol");
    EXPECT_EQ(spec.inner_size, (shell::Size{1280, 800}));
    EXPECT_EQ(spec.min_inner_size, (shell::Size{380, 600}));
    EXPECT_TRUE(spec.centered);
    EXPECT_EQ(spec.background, (shell::Rgba{4, 13, 32, 255}));
    ASSERT_TRUE(spec.engine_arguments.has_value());
    // Five flags of 62, 13, 25, 31 and 26 characters and four single spaces make 161.
    EXPECT_EQ(spec.engine_arguments->size(), 161u);
    EXPECT_EQ(*spec.engine_arguments,
              "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --disable-gpu "
              "--disable-gpu-compositing --disable-background-networking "
              "--disable-component-update");
    ASSERT_TRUE(spec.on_refused_navigation);
    // Calling the recorded callback by hand shows that it leads to the one given to
    // open_main_window: the count goes from 0 to 1.
    spec.on_refused_navigation(*base::Url::parse("https://outro.example/"));
    EXPECT_EQ(opened.refused, 1);
    ASSERT_TRUE(spec.downloads_from);
    EXPECT_TRUE(spec.downloads_from(*base::Url::parse("https://app.ventarol.com.br/relatorios")));
    EXPECT_TRUE(spec.downloads_from(*base::Url::parse("ventarol://localhost/index.html")));
    EXPECT_FALSE(spec.downloads_from(*base::Url::parse("https://outro.example.org/")));
}

TEST(SetupHook, AppendsTheProductTagAndInstallsTheFocusRule) {
    Opened opened;
    ASSERT_TRUE(opened.open().has_value());
    EXPECT_EQ(opened.window->engine.agent, "Engine/1.0 (Test) VentarolDesktop/1.0.3");
    ASSERT_EQ(opened.window->listeners.size(), 1u);
    opened.window->emit(shell::WindowEvent::focus_lost);
    // Comparing the whole list also rules out a second level set while the window opened.
    EXPECT_EQ(opened.window->engine.levels,
              std::vector<shell::MemoryUsageTargetLevel>{shell::MemoryUsageTargetLevel::low});
}

TEST(SetupHook, UserAgentThatCannotBeReadOrSetIsLeftAsItWas) {
    // Either failure costs only the product tag: the hook still succeeds and still adds its one
    // listener.
    for (const auto& prepare : std::vector<std::function<void(FakeWindow&)>>{
             [](FakeWindow& w) { w.engine.offers_user_agent = false; },
             [](FakeWindow& w) { w.engine.fail = true; },
         }) {
        Opened opened{prepare};
        ASSERT_TRUE(opened.open().has_value());
        EXPECT_EQ(opened.window->engine.agent, "Engine/1.0 (Test)");
        EXPECT_EQ(opened.window->listeners.size(), 1u);
    }
}

TEST(SetupHook, WindowThatCannotBeBuiltFailsTheHookWithItsError) {
    Opened opened;
    // Replaces the constructor's factory, so the hook never receives `window` and its agent keeps
    // the starting text.
    opened.app->window_factory =
        [](shell::WindowSpec) -> base::Result<std::shared_ptr<shell::Window>> {
        return base::fail("no web engine");
    };
    const auto result = opened.open();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, "no web engine");
    EXPECT_EQ(opened.window->engine.agent, "Engine/1.0 (Test)");
}

}  // namespace
}  // namespace ventarol::app
