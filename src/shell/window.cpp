/*
 * Gathers a window's description through chained setters, callable in any order with a repeated
 * one overwriting, and opens nothing until build() hands it to the application.
 */
#include "shell/window.hpp"

#include <utility>

namespace ventarol::shell {

WindowBuilder::WindowBuilder(AppHandle app, std::string label, std::string page)
    : app_(std::move(app)) {
    spec_.label = std::move(label);
    spec_.page = std::move(page);
}

WindowBuilder& WindowBuilder::title(std::string title) {
    spec_.title = std::move(title);
    return *this;
}

WindowBuilder& WindowBuilder::inner_size(Size size) {
    spec_.inner_size = size;
    return *this;
}

// Not compared with inner_size here: a minimum of 900x700 beside the default 800x600 is passed on
// as given.
WindowBuilder& WindowBuilder::min_inner_size(Size size) {
    spec_.min_inner_size = size;
    return *this;
}

WindowBuilder& WindowBuilder::centered() {
    spec_.centered = true;
    return *this;
}

WindowBuilder& WindowBuilder::background(Rgba colour) {
    spec_.background = colour;
    return *this;
}

WindowBuilder& WindowBuilder::engine_arguments(std::string arguments) {
    spec_.engine_arguments = std::move(arguments);
    return *this;
}

WindowBuilder& WindowBuilder::on_refused_navigation(RefusedNavigation handler) {
    spec_.on_refused_navigation = std::move(handler);
    return *this;
}

WindowBuilder& WindowBuilder::downloads_from(DownloadHandler handler) {
    spec_.downloads_from = std::move(handler);
    return *this;
}

// Gives the description away by move, so call it last and once: afterwards spec() and a second
// build() can't rely on what spec_ holds.
base::Result<WindowHandle> WindowBuilder::build() {
    return app_.create_window(std::move(spec_));
}

}  // namespace ventarol::shell
