#pragma once

// The page's context menu: WebKit's own items (spelling guesses among them), and at the end an
// item that copies the page's address to the clipboard.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

class PageMenu {
  public:
    static constexpr std::string_view kCopyAddressText = "Copiar endereço da página";
    // The name of the item's action, for finding it in the menu.
    static constexpr std::string_view kCopyAddressAction = "copiar-endereco";

    explicit PageMenu(WebKitWebView* view);
    PageMenu(const PageMenu&) = delete;
    PageMenu& operator=(const PageMenu&) = delete;

  private:
    static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                    WebKitHitTestResult* hit, gpointer self);
    static void on_copy_address(GSimpleAction* action, GVariant* parameter, gpointer self);

    WebKitWebView* view_;
    GObjectPtr<GSimpleAction> copy_address_;
    SignalConnections signals_;
};

}  // namespace ventarol::shell::gtk
