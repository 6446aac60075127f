#include "shell/gtk/browser_actions.hpp"

#include <utility>

namespace ventarol::shell::gtk {

namespace {

// The PDF viewer is a frame of the top document; focused, it takes the print key itself.
constexpr char kFocusViewer[] = "document.querySelector('iframe, embed')?.focus()";

}  // namespace

BrowserActions::BrowserActions(GtkWindow* window, WebKitWebView* view, WindowLayout& layout,
                               std::function<bool()> showing_pdf)
    : window_(window),
      view_(view),
      layout_(layout),
      showing_pdf_(std::move(showing_pdf)),
      link_preview_(view, layout.view_overlay()),
      page_menu_(view) {
    signals_.connect(view_, "print", G_CALLBACK(on_page_print), this);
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
    if (showing_pdf_() && !viewer_asked_) {
        print_pdf();
        return;
    }
    viewer_asked_ = false;
    const GObjectPtr<WebKitPrintOperation> print{webkit_print_operation_new(view_)};
    webkit_print_operation_run_dialog(print.get(), window_);
}

// Focuses the viewer's frame, then gives the view the print key again, as if the user had
// pressed it there.
void BrowserActions::print_pdf() {
    viewer_asked_ = true;
    webkit_web_view_evaluate_javascript(
        view_, kFocusViewer, -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            const GObjectPtr<JSCValue> ignored{
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)};
            const GErrorPtr owned_error{error};
            GtkWidget* widget = GTK_WIDGET(view);
            GdkWindow* window = gtk_widget_get_window(widget);
            if (window == nullptr) {
                return;
            }
            GdkDisplay* display = gdk_window_get_display(window);
            GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
            for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
                const GdkEventPtr event{gdk_event_new(type)};
                event->key.window = GDK_WINDOW(g_object_ref(window));
                event->key.time = GDK_CURRENT_TIME;
                event->key.state = GDK_CONTROL_MASK;
                event->key.keyval = GDK_KEY_p;
                GdkKeymapKey* keys = nullptr;
                gint count = 0;
                if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display),
                                                      GDK_KEY_p, &keys, &count) &&
                    count > 0) {
                    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
                }
                const GCharPtr owned_keys{reinterpret_cast<char*>(keys)};
                gdk_event_set_device(event.get(), keyboard);
                gtk_widget_event(widget, event.get());
            }
        },
        nullptr);
}

// The page prints (the PDF viewer took the key): nothing is left waiting.
gboolean BrowserActions::on_page_print(WebKitWebView*, WebKitPrintOperation*, gpointer self) {
    static_cast<BrowserActions*>(self)->viewer_asked_ = false;
    return FALSE;  // the engine's own dialog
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
