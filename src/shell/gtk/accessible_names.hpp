#pragma once

// Names and roles of the window's own widgets as assistive technology (a screen reader, the
// accessibility bus) sees them: the text a sighted user reads, where GTK would otherwise give an
// icon's English name or nothing.

#include <gtk/gtk.h>

#include <string_view>

namespace ventarol::shell::gtk {

// Sets `widget`'s accessible name.
void set_accessible_name(GtkWidget* widget, std::string_view name);
// Sets `widget`'s accessible role.
void set_accessible_role(GtkWidget* widget, AtkRole role);

// A flat button showing only `icon`, with `name` as its tooltip and accessible name.
GtkWidget* icon_button(const char* icon, std::string_view name);

}  // namespace ventarol::shell::gtk
