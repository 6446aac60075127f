#include "shell/gtk/web_window.hpp"

// The windows a window's pages open: made beside the opener, sharing its web process, settings
// and policies. Each belongs to the main window the opener belongs to, which closes them with
// it; a popup that goes first hands its downloads to that main window.

#include <string>
#include <utility>

#include "shell/gtk/main_thread.hpp"

namespace ventarol::shell::gtk {

// A window of the program for a new-window request, with this window's settings (its
// user agent among them), navigation policy and browser keys. It is not this window: it has a
// label of its own, which the page access policy grants nothing.
std::shared_ptr<WebWindow> WebWindow::open_popup() {
    auto main = main_window();
    if (!main) {
        main = shared_from_this();  // a popup whose main window is going: it goes with it
    }
    WindowSpec spec = spec_;
    spec.label = main->spec_.label + ":janela-" + std::to_string(++main->popups_opened_);
    spec.centered = false;
    spec.min_inner_size.reset();  // the page sizes its own windows
    // A page may open an empty window and then send it to an address the policy refuses (a
    // sign-in elsewhere, say): the address is handed out, and the window, left empty, goes.
    const auto opened = std::make_shared<std::weak_ptr<WebWindow>>();
    spec.on_refused_navigation = [refused = spec_.on_refused_navigation, opened,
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
    WindowServices services = services_;
    services.on_destroyed = [main_thread = services_.main_thread,
                             holder = std::weak_ptr<WebWindow>{main}](const std::string&) {
        // Dropped later: the popup is still inside its own destroy handler.
        main_thread->post([holder] {
            if (auto holding = holder.lock()) {
                std::erase_if(holding->popups_,
                              [](const auto& popup) { return popup->window_ == nullptr; });
            }
        });
    };
    auto popup = std::make_shared<WebWindow>(std::move(spec), std::move(services));
    popup->run_ = run_;
    popup->opener_ = weak_from_this();
    popup->main_ = main;
    popup->popup_ = true;
    // Until it shows a document of its own, the popup's is the opener page's, with its frames.
    popup->page_.user_acted = page_.user_acted;
    popup->page_.foreign_frames = page_.foreign_frames;
    *opened = popup;
    popup->build(view_);
    main->popups_.push_back(popup);
    return popup;
}

std::shared_ptr<WebWindow> WebWindow::main_window() {
    return popup_ ? main_.lock() : weak_from_this().lock();
}

std::vector<std::shared_ptr<WebWindow>> WebWindow::own_windows() {
    std::vector<std::shared_ptr<WebWindow>> windows;
    if (auto self = weak_from_this().lock(); self && window_ != nullptr) {
        windows.push_back(std::move(self));
    }
    for (const auto& popup : popups_) {
        if (popup->window_ != nullptr) {
            windows.push_back(popup);
        }
    }
    return windows;
}

void WebWindow::popup_gone() {
    const auto main = popup_ ? main_.lock() : nullptr;
    if (!main || main->leaving_) {
        return;  // it goes with its main window, and so do the downloads
    }
    if (downloads_ && main->downloads_) {
        downloads_->hand_over(*main->downloads_);
    }
    // Gone without its page's answer to the main window's close: the next page is asked.
    if (std::exchange(asked_for_main_, false)) {
        services_.main_thread->post([weak = std::weak_ptr<WebWindow>{main}] {
            if (auto still = weak.lock()) {
                still->ask_next_page();
            }
        });
    }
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

void WebWindow::on_title(WebKitWebView* view, GParamSpec*, gpointer self) {
    const char* title = webkit_web_view_get_title(view);
    if (title != nullptr && *title != '\0') {
        gtk_window_set_title(GTK_WINDOW(static_cast<WebWindow*>(self)->window_), title);
    }
}

}  // namespace ventarol::shell::gtk
