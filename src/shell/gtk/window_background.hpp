#pragma once

// The window's own background, painted by GTK behind the web view from the first frame on. Its
// style sheet is machine text: numbers in it are written the same in every locale.

#include <gtk/gtk.h>

#include <string>

#include "shell/window.hpp"

namespace ventarol::shell::gtk {

// The style sheet that paints a window's background `colour`.
std::string background_css(Rgba colour);

// Gives `window` the background `colour`.
void paint_background(GtkWidget* window, Rgba colour);

}  // namespace ventarol::shell::gtk
