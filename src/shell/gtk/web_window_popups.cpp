#include "shell/gtk/web_window.hpp"

// The windows a window's pages open: made beside the opener, sharing its web process, settings
// and policies, and closed with it.

#include <string>
#include <utility>

#include "shell/gtk/main_thread.hpp"

namespace ventarol::shell::gtk {

// A window of the program for a new-window request, with this window's settings (its
// user agent among them), navigation policy and browser keys. It is not this window: it has a
// label of its own, which the page access policy grants nothing.
std::shared_ptr<WebWindow> WebWindow::open_popup() {
    WindowSpec spec = spec_;
    spec.label = spec_.label + ":janela-" + std::to_string(++popups_opened_);
    spec.centered = false;
    spec.min_inner_size.reset();  // the page sizes its own windows
    // A page may open an empty window and then send it to an address the policy refuses (a
    // sign-in elsewhere, say): the address is handed out, and the window, left empty, goes.
    const auto opened = std::make_shared<std::weak_ptr<WebWindow>>();
    if (spec_.on_navigation) {
        spec.on_navigation.refused = [refused = spec_.on_navigation.refused, opened,
                                      main_thread = services_.main_thread](const base::Url& url) {
            if (refused) {
                refused(url);
            }
            if (auto popup = opened->lock(); popup && !popup->shown_a_page()) {
                main_thread->post([weak = std::weak_ptr<WebWindow>{popup}] {
                    if (auto empty = weak.lock()) {
                        empty->close();
                    }
                });
            }
        };
    }
    WindowServices services = services_;
    services.on_destroyed = [this](const std::string&) {
        // Dropped later: the popup is still inside its own destroy handler.
        services_.main_thread->post([weak = weak_from_this()] {
            if (auto opener = weak.lock()) {
                std::erase_if(opener->popups_,
                              [](const auto& popup) { return popup->window_ == nullptr; });
            }
        });
    };
    auto popup = std::make_shared<WebWindow>(std::move(spec), std::move(services));
    popup->user_input_ = user_input_;
    popup->opener_ = weak_from_this();
    popup->permission_answers_ = permission_answers_;
    *opened = popup;
    popup->build(view_);
    popups_.push_back(popup);
    return popup;
}

void WebWindow::on_ready_to_show(WebKitWebView* view, gpointer self) {
    auto& window = *static_cast<WebWindow*>(self);
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
    if (geometry.width > 0 && geometry.height > 0) {
        gtk_window_set_default_size(GTK_WINDOW(window.window_), geometry.width, geometry.height);
    }
    gtk_widget_show_all(window.window_);
}

void WebWindow::on_close_request(WebKitWebView*, gpointer self) {
    static_cast<WebWindow*>(self)->close();
}

void WebWindow::on_title(WebKitWebView* view, GParamSpec*, gpointer self) {
    const char* title = webkit_web_view_get_title(view);
    if (title != nullptr && *title != '\0') {
        gtk_window_set_title(GTK_WINDOW(static_cast<WebWindow*>(self)->window_), title);
    }
}

}  // namespace ventarol::shell::gtk
