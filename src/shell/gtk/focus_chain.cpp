#include "shell/gtk/focus_chain.hpp"

namespace ventarol::shell::gtk {

namespace {

// Run in a world of its own, so that page script cannot stand in for it.
constexpr char kFocusWorld[] = "ventarol-focus";
constexpr char kClearFocus[] = "document.activeElement?.blur()";

bool is_tab(const GdkEventKey& event) {
    const auto modifiers = GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK;
    return (event.keyval == GDK_KEY_Tab || event.keyval == GDK_KEY_ISO_Left_Tab ||
            event.keyval == GDK_KEY_KP_Tab) &&
           (event.state & modifiers) == 0;
}

GtkDirectionType direction(const GdkEventKey& event) {
    return event.keyval == GDK_KEY_ISO_Left_Tab || (event.state & GDK_SHIFT_MASK) != 0
               ? GTK_DIR_TAB_BACKWARD
               : GTK_DIR_TAB_FORWARD;
}

}  // namespace

FocusChain::FocusChain(GtkWindow* window, WebKitWebView* view)
    : window_(window), view_(view), cancellable_(g_cancellable_new()) {
    signals_.connect(window_, "key-press-event", G_CALLBACK(on_key), this);
}

FocusChain::~FocusChain() {
    g_cancellable_cancel(cancellable_.get());
}

gboolean FocusChain::on_key(GtkWidget*, GdkEventKey* event, gpointer self) {
    return static_cast<FocusChain*>(self)->key(event) ? TRUE : FALSE;
}

bool FocusChain::key(GdkEventKey* event) {
    if (!is_tab(*event)) {
        return false;
    }
    const bool handed_back = page_tab_ && event->time == page_tab_time_;
    page_tab_ = false;
    GtkWidget* focus = gtk_window_get_focus(window_);
    if (focus == GTK_WIDGET(view_)) {
        if (handed_back) {
            return false;  // the page kept the focus and let the key go: the window moves it
        }
        // The page's: it moves among its controls, or out of the page past its last one.
        page_tab_ = true;
        page_tab_time_ = event->time;
        return false;
    }
    if (handed_back) {
        // The page handed the focus out already; this Tab is spent. The view still takes it, so
        // that the engine stops handing keys back and its next key is the page's again.
        gtk_widget_event(GTK_WIDGET(view_), reinterpret_cast<GdkEvent*>(event));
        return true;
    }
    gtk_widget_child_focus(GTK_WIDGET(window_), direction(*event));
    if (gtk_window_get_focus(window_) == GTK_WIDGET(view_)) {
        enter_page(event);
    }
    return true;
}

void FocusChain::enter_page(GdkEventKey* event) {
    entering_.reset(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
    webkit_web_view_evaluate_javascript(view_, kClearFocus, -1, kFocusWorld, nullptr,
                                        cancellable_.get(), on_page_left_focus, this);
}

// The page has no focused control now: the same Tab moves to its first (or last) one.
void FocusChain::on_page_left_focus(GObject* view, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    const GObjectPtr<JSCValue> ignored{
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)};
    const GErrorPtr owned_error{error};
    if (error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;  // the chain is gone
    }
    auto& chain = *static_cast<FocusChain*>(self);
    const GdkEventPtr event = std::move(chain.entering_);
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(chain.view_));
    if (!event || window == nullptr || gtk_window_get_focus(chain.window_) != GTK_WIDGET(view)) {
        return;
    }
    g_object_unref(event->key.window);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    chain.page_tab_ = true;
    chain.page_tab_time_ = event->key.time;
    gtk_widget_event(GTK_WIDGET(view), event.get());
}

}  // namespace ventarol::shell::gtk
