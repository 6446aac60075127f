#include "shell/gtk/window_background.hpp"

#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <string>
#include <vector>

#include "shell/gtk/gobject.hpp"
#include "test_support/brazilian_locale.hpp"

namespace ventarol::shell::gtk {
namespace {

// A Brazilian desktop writes 1/2 as "0,5": the window's style sheet must not, or GTK rejects it
// and the theme's light background shows until the page draws.
TEST(WindowBackground, StyleSheetIsTheSameAndParsesUnderABrazilianLocale) {
    ASSERT_TRUE(test_support::have_brazilian_locale());
    // This thread's locale, as printf and std::to_string read it.
    const locale_t brazilian = ::newlocale(LC_ALL_MASK, test_support::kBrazilianLocale, nullptr);
    ASSERT_NE(brazilian, nullptr);
    const locale_t before = ::uselocale(brazilian);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the locale would show nothing";

    struct Case {
        Rgba colour;
        std::string css;
    };
    const std::vector<Case> cases = {
        {{4, 13, 32, 255}, "window { background-color: rgba(4, 13, 32, 1.000); }"},
        {{255, 255, 255, 128}, "window { background-color: rgba(255, 255, 255, 0.502); }"},
        {{0, 0, 0, 0}, "window { background-color: rgba(0, 0, 0, 0.000); }"},
    };
    for (const auto& [colour, css] : cases) {
        SCOPED_TRACE(css);
        EXPECT_EQ(background_css(colour), css);
        const GObjectPtr<GtkCssProvider> provider{gtk_css_provider_new()};
        GError* error = nullptr;
        EXPECT_TRUE(gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, &error));
        if (error != nullptr) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
    }
    ::uselocale(before);
    ::freelocale(brazilian);
}

}  // namespace
}  // namespace ventarol::shell::gtk
