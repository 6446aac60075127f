/*
 * Adds an entry to the web view's context menu that copies the address of the page shown. One
 * action, made with the object, backs the entry in each menu; choosing it runs on_copy_address().
 */
#include "shell/gtk/page_menu.hpp"

namespace ventarol::shell::gtk {

PageMenu::PageMenu(WebKitWebView* view)
    : view_(view), copy_address_(g_simple_action_new(kCopyAddressAction.data(), nullptr)) {
    signals_.connect(copy_address_.get(), "activate", G_CALLBACK(on_copy_address), this);
    signals_.connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
}

gboolean PageMenu::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                   WebKitHitTestResult*, gpointer self) {
    auto& page_menu = *static_cast<PageMenu*>(self);
    // Items are floating references; the menu takes them.
    if (webkit_context_menu_get_n_items(menu) > 0) {
        webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    }
    webkit_context_menu_append(
        menu, webkit_context_menu_item_new_from_gaction(G_ACTION(page_menu.copy_address_.get()),
                                                        kCopyAddressText.data(), nullptr));
    // FALSE lets WebKit show the menu with the added entry; TRUE would suppress it.
    return FALSE;
}

// The address is read when the entry is chosen, and a view without one leaves the clipboard as it
// was.
void PageMenu::on_copy_address(GSimpleAction*, GVariant*, gpointer self) {
    const char* uri = webkit_web_view_get_uri(static_cast<PageMenu*>(self)->view_);
    if (uri == nullptr) {
        return;
    }
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), uri, -1);
}

}  // namespace ventarol::shell::gtk
