#include "shell/gtk/web_window.hpp"

// Closing a window with care: the program's own questions about running downloads and about a
// page's unsaved changes (beforeunload), for the window closed and, for a main window, for
// every popup it holds.

#include <algorithm>
#include <utility>

namespace ventarol::shell::gtk {

namespace {

constexpr QuestionText kLeavePage{
    .title = "Sair desta página?",
    .text = "Sair desta página? As alterações que você fez podem não ser salvas.",
    .stay = "Ficar",
    .leave = "_Sair",
};
constexpr QuestionText kDownloadsRunning{
    .title = "Downloads em andamento",
    .text = "Há downloads em andamento. Cancelar os downloads e fechar?",
    .stay = "Continuar baixando",
    .leave = "_Cancelar e fechar",
};

}  // namespace

void WebWindow::close_with_care() {
    if (view_ == nullptr) {
        return;
    }
    if (!popup_) {
        close_all_with_care();
        return;
    }
    // A popup's downloads go on in its main window: only its page is asked.
    if (asking() || asked_for_main_) {
        return;
    }
    webkit_web_view_try_close(view_);
}

void WebWindow::close_all_with_care() {
    const auto windows = own_windows();
    // One question at a time: the open one comes to the front.
    for (const auto& window : windows) {
        if (window->asking()) {
            gtk_window_present(GTK_WINDOW(window->window_));
            return;
        }
    }
    if (closing_) {
        return;  // a page is still deciding
    }
    const bool running = std::ranges::any_of(windows, [](const auto& window) {
        return window->downloads_ && window->downloads_->running();
    });
    if (!running) {
        ask_pages();
        return;
    }
    // The downloads are cancelled, and their files removed, as this window goes.
    question_ = std::make_unique<WindowQuestion>(GTK_WINDOW(window_), kDownloadsRunning,
                                                 [this](bool cancel) {
                                                     if (cancel && view_ != nullptr) {
                                                         ask_pages();
                                                     }
                                                 });
}

// This window's page first, then its popups' in the order they opened.
void WebWindow::ask_pages() {
    std::vector<std::weak_ptr<WebWindow>> pages;
    for (const auto& window : own_windows()) {
        pages.push_back(window);
    }
    closing_ = std::move(pages);
    ask_next_page();
}

void WebWindow::ask_next_page() {
    while (closing_ && !closing_->empty()) {
        const auto next = closing_->front().lock();
        closing_->erase(closing_->begin());
        if (!next || next->view_ == nullptr) {
            continue;
        }
        // Its `close` (on_close_request), or the page's question, goes on from here; the engine
        // may emit `close` before this returns.
        next->asked_for_main_ = true;
        webkit_web_view_try_close(next->view_);
        return;
    }
    if (closing_) {
        closing_.reset();
        close();  // every page agreed
    }
}

void WebWindow::stop_closing() {
    closing_.reset();
    for (const auto& window : own_windows()) {
        window->asked_for_main_ = false;
    }
}

// The page's beforeunload asks: the program's own question over its window, whose default
// keeps the page, and with it every window of the program.
void WebWindow::ask_before_leaving(WebKitScriptDialog* dialog) {
    ScriptDialogPtr held{webkit_script_dialog_ref(dialog)};
    if (popup_ && asked_for_main_) {
        gtk_window_present(GTK_WINDOW(window_));  // the user sees which page asks
    }
    question_ = std::make_unique<WindowQuestion>(
        GTK_WINDOW(window_), kLeavePage,
        [this, held = std::make_shared<ScriptDialogPtr>(std::move(held))](bool leave) {
            if (!leave) {
                if (const auto main = main_window()) {
                    main->stop_closing();
                }
            }
            webkit_script_dialog_confirm_set_confirmed(held->get(), leave ? TRUE : FALSE);
            webkit_script_dialog_close(held->get());
        });
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<WebWindow*>(self)->close_with_care();
    return TRUE;  // the view's `close` destroys the window, once the page agrees
}

// The page agreed to close (webkit_web_view_try_close), or closes itself (a popup's
// window.close()). Asked for its main window's close, it stays until every page has agreed.
void WebWindow::on_close_request(WebKitWebView*, gpointer self) {
    auto& window = *static_cast<WebWindow*>(self);
    if (!std::exchange(window.asked_for_main_, false)) {
        window.close();
        return;
    }
    if (const auto main = window.main_window()) {
        main->ask_next_page();
    }
}

}  // namespace ventarol::shell::gtk
