#include "shell/gtk/window_background.hpp"

#include <array>
#include <charconv>

#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

namespace {

// std::to_chars writes a point whatever the locale says (printf and std::to_string write the
// locale's decimal comma in pt_BR, which GTK's parser rejects).
std::string fraction_text(double value) {
    std::array<char, 16> text{};
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 3);
    return std::string(text.data(), written.ptr);
}

}  // namespace

std::string background_css(Rgba colour) {
    return "window { background-color: rgba(" + std::to_string(colour.red) + ", " +
           std::to_string(colour.green) + ", " + std::to_string(colour.blue) + ", " +
           fraction_text(colour.alpha / 255.0) + "); }";
}

void paint_background(GtkWidget* window, Rgba colour) {
    const auto css = background_css(colour);
    const GObjectPtr<GtkCssProvider> provider{gtk_css_provider_new()};
    gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace ventarol::shell::gtk
