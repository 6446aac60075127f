/*
 * Shows and hides one label laid over the web view, driven by three of the view's signals. A
 * pointer move onto a link fills and shows the label; a move off it, a newly committed page or the
 * pointer leaving the view hides it. The label is built once and stays in the overlay.
 */
#include "shell/gtk/link_preview.hpp"

namespace ventarol::shell::gtk {

namespace {

// Long addresses are cut in the middle, keeping the host and the file's name.
constexpr int kMostCharacters = 80;

// The provider is added to this label's own style context, so its "*" rule touches no other
// widget. The context keeps its own reference, which lets the local one go at the end. The colours
// are the theme's named ones and follow a change of theme.
void paint_as_preview(GtkWidget* label) {
    const GObjectPtr<GtkCssProvider> provider{gtk_css_provider_new()};
    gtk_css_provider_load_from_data(
        provider.get(),
        "* { background-color: @theme_bg_color; color: @theme_fg_color; padding: 2px 6px; "
        "border: 1px solid @borders; border-left: 0; border-bottom: 0; "
        "border-top-right-radius: 3px; }",
        -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(label),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

LinkPreview::LinkPreview(WebKitWebView* view, GtkOverlay* overlay) {
    label_ = gtk_label_new(nullptr);
    gtk_widget_set_name(label_, kWidgetName.data());
    gtk_widget_set_halign(label_, GTK_ALIGN_START);
    gtk_widget_set_valign(label_, GTK_ALIGN_END);
    gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(GTK_LABEL(label_), kMostCharacters);
    gtk_label_set_single_line_mode(GTK_LABEL(label_), TRUE);
    paint_as_preview(label_);
    // Without this, a gtk_widget_show_all on the window would show the label empty, before any
    // link was pointed at.
    gtk_widget_set_no_show_all(label_, TRUE);
    gtk_overlay_add_overlay(overlay, label_);
    gtk_overlay_set_overlay_pass_through(overlay, label_, TRUE);
    // The handlers receive this object as a bare pointer; signals_ disconnects them when it is
    // destroyed.
    signals_.connect(view, "mouse-target-changed", G_CALLBACK(on_mouse_target), this);
    signals_.connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    signals_.connect(view, "leave-notify-event", G_CALLBACK(on_leave), this);
}

void LinkPreview::on_mouse_target(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self) {
    GtkWidget* label = static_cast<LinkPreview*>(self)->label_;
    const char* uri = webkit_hit_test_result_context_is_link(hit)
                          ? webkit_hit_test_result_get_link_uri(hit)
                          : nullptr;
    // A null or empty address is treated as no link, so an empty box never appears.
    if (uri == nullptr || *uri == '\0') {
        gtk_widget_hide(label);
        return;
    }
    // The text is set before the label is shown, so the previous link's address does not flash up.
    gtk_label_set_text(GTK_LABEL(label), uri);
    gtk_widget_show(label);
}

// A link followed takes its page with it: the label goes until the pointer finds another one.
void LinkPreview::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // Hiding waits for the commit because a load that has only started may still fail or turn into
    // a download, leaving the old page and its link in place.
    if (event == WEBKIT_LOAD_COMMITTED) {
        gtk_widget_hide(static_cast<LinkPreview*>(self)->label_);
    }
}

// The pointer left the page (for the find bar, say, or another window).
gboolean LinkPreview::on_leave(GtkWidget*, GdkEventCrossing*, gpointer self) {
    gtk_widget_hide(static_cast<LinkPreview*>(self)->label_);
    // FALSE lets the event go on to the view's other handlers, WebKit's own among them.
    return FALSE;
}

}  // namespace ventarol::shell::gtk
