/*
 * Sets the names and roles that assistive technology reads, through each widget's ATK object.
 */
#include "shell/gtk/accessible_names.hpp"

#include <string>

namespace ventarol::shell::gtk {

void set_accessible_name(GtkWidget* widget, std::string_view name) {
    // A string_view need not end in a null, so a temporary string supplies one for the call.
    atk_object_set_name(gtk_widget_get_accessible(widget), std::string{name}.c_str());
}

void set_accessible_role(GtkWidget* widget, AtkRole role) {
    atk_object_set_role(gtk_widget_get_accessible(widget), role);
}

// Returns a floating reference, which the container given the button takes over.
GtkWidget* icon_button(const char* icon, std::string_view name) {
    GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
    gtk_widget_set_tooltip_text(button, std::string{name}.c_str());
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    set_accessible_name(button, name);
    return button;
}

}  // namespace ventarol::shell::gtk
