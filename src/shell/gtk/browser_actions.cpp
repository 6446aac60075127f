#include "shell/gtk/browser_actions.hpp"

#include <utility>

#include "shell/gtk/pdf_print.hpp"

namespace ventarol::shell::gtk {

BrowserActions::BrowserActions(GtkWindow* window, WebKitWebView* view, WindowLayout& layout,
                               std::function<bool()> showing_pdf)
    : window_(window),
      view_(view),
      layout_(layout),
      showing_pdf_(std::move(showing_pdf)),
      link_preview_(view, layout.view_overlay()),
      page_menu_(view) {
    signals_.connect(view_, "button-press-event", G_CALLBACK(on_button), this);
    signals_.connect(view_, "scroll-event", G_CALLBACK(on_scroll), this);
    // History keys come first: the engine would take Alt+arrows for scrolling. The others are
    // offered to the page first, as in a browser: a key the page keeps (preventDefault) is the
    // page's; WebKit hands back the rest, which then reach the second handler. So pages still
    // close their own dialogs with Escape.
    signals_.connect(window_, "key-press-event", G_CALLBACK(on_history_key), this);
    signals_.connect(window_, "key-press-event", G_CALLBACK(on_key), this, G_CONNECT_AFTER);
}

bool BrowserActions::run(BrowserAction action) {
    switch (action) {
        case BrowserAction::reload:
            layout_.hide_notice();
            webkit_web_view_reload(view_);
            break;
        case BrowserAction::reload_bypass_cache:
            layout_.hide_notice();
            webkit_web_view_reload_bypass_cache(view_);
            break;
        case BrowserAction::back:
            webkit_web_view_go_back(view_);
            break;
        case BrowserAction::forward:
            webkit_web_view_go_forward(view_);
            break;
        case BrowserAction::zoom_in:
            webkit_web_view_set_zoom_level(view_,
                                           next_zoom(webkit_web_view_get_zoom_level(view_), true));
            break;
        case BrowserAction::zoom_out:
            webkit_web_view_set_zoom_level(view_,
                                           next_zoom(webkit_web_view_get_zoom_level(view_), false));
            break;
        case BrowserAction::zoom_reset:
            webkit_web_view_set_zoom_level(view_, 1.0);
            break;
        case BrowserAction::print:
            print();
            break;
        case BrowserAction::find:
            layout_.open_find();
            break;
        case BrowserAction::find_next:
            layout_.find_next();
            break;
        case BrowserAction::find_previous:
            layout_.find_previous();
            break;
        case BrowserAction::stop:
            if (webkit_web_view_is_loading(view_)) {
                webkit_web_view_stop_loading(view_);
            } else if (layout_.find_is_open()) {
                layout_.close_find();
            } else {
                return false;
            }
            break;
    }
    return true;
}

// A PDF is printed by its viewer, which lays out every page of the document; printing the view
// would give what is on screen (the viewer's toolbar, a page still loading).
void BrowserActions::print() {
    if (showing_pdf_()) {
        print_pdf();
        return;
    }
    const GObjectPtr<WebKitPrintOperation> print{webkit_print_operation_new(view_)};
    webkit_print_operation_run_dialog(print.get(), window_);
}

// The web process extension has the viewer print once it has the whole document (pdf_print.hpp).
void BrowserActions::print_pdf() {
    webkit_web_view_send_message_to_page(view_, webkit_user_message_new(kPrintPdf, nullptr),
                                         nullptr, nullptr, nullptr);
}

gboolean BrowserActions::on_history_key(GtkWidget*, GdkEventKey* event, gpointer self) {
    const auto action = browser_action(event->keyval, static_cast<GdkModifierType>(event->state));
    if (action != BrowserAction::back && action != BrowserAction::forward) {
        return FALSE;
    }
    static_cast<BrowserActions*>(self)->run(*action);
    return TRUE;
}

gboolean BrowserActions::on_key(GtkWidget*, GdkEventKey* event, gpointer self) {
    const auto action = browser_action(event->keyval, static_cast<GdkModifierType>(event->state));
    if (!action) {
        return FALSE;
    }
    return static_cast<BrowserActions*>(self)->run(*action) ? TRUE : FALSE;
}

gboolean BrowserActions::on_button(GtkWidget*, GdkEventButton* event, gpointer self) {
    if (event->type != GDK_BUTTON_PRESS) {
        return FALSE;
    }
    const auto action = button_action(event->button);
    if (!action) {
        return FALSE;
    }
    static_cast<BrowserActions*>(self)->run(*action);
    return TRUE;
}

gboolean BrowserActions::on_scroll(GtkWidget*, GdkEventScroll* event, gpointer self) {
    if ((event->state & GDK_CONTROL_MASK) == 0) {
        return FALSE;
    }
    double dy = 0;
    if (event->direction == GDK_SCROLL_UP) {
        dy = -1;
    } else if (event->direction == GDK_SCROLL_DOWN) {
        dy = 1;
    } else if (event->direction == GDK_SCROLL_SMOOTH) {
        double dx = 0;
        gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy);
    }
    auto& actions = *static_cast<BrowserActions*>(self);
    if (dy < 0) {
        actions.run(BrowserAction::zoom_in);
    } else if (dy > 0) {
        actions.run(BrowserAction::zoom_out);
    }
    return TRUE;
}

}  // namespace ventarol::shell::gtk
