/*
 * Lays out the web view in a vertical column, with a notice bar above it and a find bar and
 * downloads strip below, and runs all three. The notice bar is one slot shared by passing notices
 * and by questions: showing either first goes through `clear_notice`, which reports a question
 * still open as dropped. Find commands go to WebKit's find controller, and its results come back
 * later as signals that set the status label. The downloads strip is shown when a row arrives and
 * hidden again once its last row has been removed or moved to another window's layout.
 */
#include "shell/gtk/window_layout.hpp"

#include <algorithm>
#include <utility>

#include "shell/gtk/accessible_names.hpp"
#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

namespace {

// Applies only to notices without buttons; one with buttons, or a question, stays until it is
// answered or replaced.
constexpr guint kNoticeSeconds = 6;
// Notice buttons answer kActionResponse and up; a question's "allow" answers kAllowResponse.
constexpr int kAllowResponse = 1;
// GTK's predefined responses are negative, so positive numbers cannot collide with the bar's close
// button or Escape.
constexpr int kActionResponse = 2;
constexpr char kFindPlaceholder[] = "Localizar na página";
constexpr char kFindPrevious[] = "Anterior";
constexpr char kFindNext[] = "Próximo";
constexpr char kFindNothing[] = "Nenhum resultado";
constexpr char kClose[] = "Fechar";
constexpr char kDownloadsName[] = "Downloads";
// The downloads strip takes at most this share of the window's height (1/kStripShare).
constexpr int kStripShare = 4;

// Carries the result out of `find_button`, since a GtkCallback returns nothing.
struct ButtonSearch {
    GtkWidget* found = nullptr;
};

// Searches depth first. `gtk_container_forall` also visits a container's internal children, which
// `gtk_container_foreach` would skip, and it cannot be stopped early; the check on `found` keeps
// later siblings from replacing the first match.
void find_button(GtkWidget* widget, gpointer data) {
    auto& search = *static_cast<ButtonSearch*>(data);
    if (search.found != nullptr) {
        return;
    }
    if (GTK_IS_BUTTON(widget)) {
        search.found = widget;
    } else if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget), find_button, data);
    }
}

// The bar's own close button, which GTK makes with an icon and no name; called before any
// button of ours is added, so the first button inside the bar is it.
void name_close_button(GtkInfoBar* bar) {
    ButtonSearch search;
    gtk_container_forall(GTK_CONTAINER(bar), find_button, &search);
    if (search.found != nullptr) {
        set_accessible_name(search.found, kClose);
        gtk_widget_set_tooltip_text(search.found, kClose);
    }
}

// Bars below the page take the theme's own colours, not the window's background around it.
void paint_as_bar(GtkWidget* widget) {
    // The style context takes its own reference to the provider, so this one can be released on
    // return. A provider added to one widget's context does not apply to its children, so the `*`
    // selector styles just this widget.
    const GObjectPtr<GtkCssProvider> provider{gtk_css_provider_new()};
    gtk_css_provider_load_from_data(
        provider.get(),
        "* { background-color: @theme_bg_color; color: @theme_fg_color; "
        "border-top: 1px solid @borders; }",
        -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

// Each part is built and connected first; the packing at the end fixes the order from top to
// bottom.
WindowLayout::WindowLayout(WebKitWebView* view) : view_(view) {
    root_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);

    notice_bar_ = gtk_info_bar_new();
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(notice_bar_), TRUE);
    name_close_button(GTK_INFO_BAR(notice_bar_));
    notice_label_ = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(notice_label_), TRUE);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(notice_bar_))),
                      notice_label_);
    signals_.connect(notice_bar_, "response", G_CALLBACK(on_notice_response), this);
    // A `gtk_widget_show_all` on the whole window skips the bar, which therefore stays hidden
    // until `notice` or `question` shows it.
    gtk_widget_set_no_show_all(notice_bar_, TRUE);

    find_bar_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    paint_as_bar(find_bar_);
    gtk_container_set_border_width(GTK_CONTAINER(find_bar_), 4);
    find_entry_ = gtk_search_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(find_entry_), kFindPlaceholder);
    gtk_entry_set_width_chars(GTK_ENTRY(find_entry_), 30);
    set_accessible_name(find_entry_, kFindPlaceholder);
    GtkWidget* previous = icon_button("go-up-symbolic", kFindPrevious);
    GtkWidget* next = icon_button("go-down-symbolic", kFindNext);
    find_status_ = gtk_label_new(nullptr);
    GtkWidget* close = icon_button("window-close-symbolic", kClose);
    gtk_box_pack_start(GTK_BOX(find_bar_), find_entry_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(find_bar_), previous, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(find_bar_), next, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(find_bar_), find_status_, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(find_bar_), close, FALSE, FALSE, 0);
    // Typing arrives through `search-changed`, which GTK delays briefly so that not every
    // keystroke starts a search. The other entry signals are its key bindings: Enter, next match,
    // previous match and Escape.
    signals_.connect(find_entry_, "search-changed", G_CALLBACK(on_find_changed), this);
    signals_.connect(find_entry_, "activate", G_CALLBACK(on_find_next), this);
    signals_.connect(find_entry_, "next-match", G_CALLBACK(on_find_next), this);
    signals_.connect(find_entry_, "previous-match", G_CALLBACK(on_find_previous), this);
    signals_.connect(find_entry_, "stop-search", G_CALLBACK(on_find_stop), this);
    signals_.connect(next, "clicked", G_CALLBACK(on_find_next), this);
    signals_.connect(previous, "clicked", G_CALLBACK(on_find_previous), this);
    signals_.connect(close, "clicked", G_CALLBACK(+[](gpointer self) {
                         static_cast<WindowLayout*>(self)->close_find();
                     }),
                     this, G_CONNECT_SWAPPED);
    WebKitFindController* finder = webkit_web_view_get_find_controller(view_);
    signals_.connect(finder, "failed-to-find-text", G_CALLBACK(on_find_failed), this);
    signals_.connect(finder, "found-text", G_CALLBACK(on_found), this);
    // The order matters: the children are shown while `show_all` still works on the bar, and only
    // then is it exempted and hidden. With the flag set first, the children would stay hidden when
    // `show_find` shows the bar alone.
    gtk_widget_show_all(find_bar_);
    gtk_widget_set_no_show_all(find_bar_, TRUE);
    gtk_widget_hide(find_bar_);

    // The strip takes at most a part of the window, whatever its rows, and scrolls beyond it
    // (its viewport brings the row with the keyboard's focus into view).
    downloads_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    downloads_strip_ = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(downloads_strip_), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    // Lets the strip grow with its rows up to the maximum that `on_root_allocated` sets. Without
    // it the scrolled window would ask for little more than its minimum height, however many rows
    // it held.
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(downloads_strip_), TRUE);
    gtk_container_add(GTK_CONTAINER(downloads_strip_), downloads_);
    set_accessible_role(downloads_, ATK_ROLE_LIST);
    set_accessible_name(downloads_, kDownloadsName);
    atk_object_set_name(gtk_widget_get_accessible(downloads_strip_), kDownloadsName);
    paint_as_bar(downloads_strip_);
    gtk_widget_show_all(downloads_strip_);
    gtk_widget_set_no_show_all(downloads_strip_, TRUE);
    gtk_widget_hide(downloads_strip_);
    signals_.connect(root_, "size-allocate", G_CALLBACK(on_root_allocated), this);

    gtk_box_pack_start(GTK_BOX(root_), notice_bar_, FALSE, FALSE, 0);
    view_overlay_ = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(view_overlay_), GTK_WIDGET(view_));
    // Only the page expands; the bars take their own height, and the page gives up that space
    // while they are visible.
    gtk_box_pack_start(GTK_BOX(root_), view_overlay_, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(root_), find_bar_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(root_), downloads_strip_, FALSE, FALSE, 0);
}

// The timeout holds a bare pointer to this object, so it must not outlive it.
WindowLayout::~WindowLayout() {
    cancel_notice_timeout();
}

void WindowLayout::notice(const std::string& text, std::vector<NoticeButton> buttons) {
    clear_notice();
    gtk_label_set_text(GTK_LABEL(notice_label_), text.c_str());
    // `clear_notice` has emptied `notice_actions_`, so the count starts at zero: two buttons
    // answer 2 and 3, and their actions land at indexes 0 and 1. The size has to be read before
    // the action is pushed.
    for (auto& [label, action] : buttons) {
        // Responses count from kActionResponse, one a button.
        notice_buttons_.push_back(
            gtk_info_bar_add_button(GTK_INFO_BAR(notice_bar_), label.c_str(),
                                    kActionResponse + static_cast<int>(notice_actions_.size())));
        notice_actions_.push_back(std::move(action));
    }
    // Moving the actions out leaves the vector's size as it was, so this still tells whether the
    // notice has buttons.
    if (!buttons.empty()) {
        gtk_info_bar_set_message_type(GTK_INFO_BAR(notice_bar_), GTK_MESSAGE_WARNING);
    } else {
        gtk_info_bar_set_message_type(GTK_INFO_BAR(notice_bar_), GTK_MESSAGE_INFO);
        notice_timeout_ = g_timeout_add_seconds(kNoticeSeconds, on_notice_timeout, this);
    }
    // After the message type, which names the bar after itself ("Warning").
    set_accessible_name(notice_bar_, text);
    // `show_all` on the bar itself would do nothing, as it is exempt from it; its two areas are
    // shown separately, then the bar.
    gtk_widget_show_all(gtk_info_bar_get_content_area(GTK_INFO_BAR(notice_bar_)));
    gtk_widget_show_all(gtk_info_bar_get_action_area(GTK_INFO_BAR(notice_bar_)));
    gtk_widget_show(notice_bar_);
}

// Hides before clearing, because `clear_notice` may run a dropped question's callback: a notice
// shown from there would be hidden at once if the order were reversed.
void WindowLayout::hide_notice() {
    cancel_notice_timeout();
    gtk_widget_hide(notice_bar_);
    clear_notice();
}

// Asks in the notice bar, with no timeout. The callback is called at most once: with the user's
// choice from `on_notice_response`, or as dropped from `clear_notice` when something else takes
// the bar.
void WindowLayout::question(const std::string& text, const std::string& allow,
                            const std::string& block, std::function<void(QuestionAnswer)> answer) {
    clear_notice();
    gtk_label_set_text(GTK_LABEL(notice_label_), text.c_str());
    question_answer_ = std::move(answer);
    notice_buttons_.push_back(
        gtk_info_bar_add_button(GTK_INFO_BAR(notice_bar_), allow.c_str(), kAllowResponse));
    // The bar's Escape answers GTK_RESPONSE_CANCEL, as does this button.
    block_button_ =
        gtk_info_bar_add_button(GTK_INFO_BAR(notice_bar_), block.c_str(), GTK_RESPONSE_CANCEL);
    gtk_info_bar_set_message_type(GTK_INFO_BAR(notice_bar_), GTK_MESSAGE_QUESTION);
    // After the message type, which names the bar after itself ("Question").
    set_accessible_name(notice_bar_, text);
    gtk_widget_show_all(gtk_info_bar_get_content_area(GTK_INFO_BAR(notice_bar_)));
    gtk_widget_show_all(gtk_info_bar_get_action_area(GTK_INFO_BAR(notice_bar_)));
    gtk_widget_show(notice_bar_);
    // Focus starts on the refusing button, so a stray Enter or Space does not grant anything.
    gtk_widget_grab_focus(block_button_);
}

void WindowLayout::clear_notice() {
    cancel_notice_timeout();
    for (GtkWidget* button : notice_buttons_) {
        gtk_widget_destroy(button);
    }
    notice_buttons_.clear();
    notice_actions_.clear();
    if (block_button_ != nullptr) {
        gtk_widget_destroy(block_button_);
        block_button_ = nullptr;
    }
    // Taken out of the member before the call, so a callback that leads back here cannot be called
    // twice. It runs last, when the old buttons, actions and timer are already gone.
    if (auto answer = std::exchange(question_answer_, nullptr)) {
        answer(QuestionAnswer::dropped);
    }
}

void WindowLayout::cancel_notice_timeout() {
    // Zero means no timer is pending. GLib complains about removing a source that no longer
    // exists, so the id is zeroed wherever the source ends.
    if (notice_timeout_ != 0) {
        g_source_remove(notice_timeout_);
        notice_timeout_ = 0;
    }
}

void WindowLayout::on_notice_response(GtkInfoBar*, int response, gpointer self) {
    auto& layout = *static_cast<WindowLayout*>(self);
    // Taking the answer out first keeps `hide_notice` from reporting this question as dropped.
    if (auto answer = std::exchange(layout.question_answer_, nullptr)) {
        // Read before hiding, which takes focus away from the bar. The page gets the focus only if
        // the bar had it, so a user working elsewhere in the window is not interrupted.
        const bool had_focus =
            gtk_container_get_focus_child(GTK_CONTAINER(layout.notice_bar_)) != nullptr;
        layout.hide_notice();
        if (had_focus) {
            gtk_widget_grab_focus(GTK_WIDGET(layout.view_));
        }
        // The answer may ask the next question.
        answer(response == kAllowResponse ? QuestionAnswer::allow : QuestionAnswer::block);
        return;
    }
    // The action may show another notice, which clears this one's: it runs on a copy.
    const auto index = static_cast<std::size_t>(response - kActionResponse);
    std::function<void()> action;
    // With two buttons, response 3 gives index 1, the second action. The close button's negative
    // response fails the first test, so the bar just goes away.
    if (response >= kActionResponse && index < layout.notice_actions_.size()) {
        action = layout.notice_actions_[index];
    }
    layout.hide_notice();
    if (action) {
        action();
    }
}

gboolean WindowLayout::on_notice_timeout(gpointer self) {
    auto& layout = *static_cast<WindowLayout*>(self);
    // Returning G_SOURCE_REMOVE ends the source, so its id is forgotten here;
    // `cancel_notice_timeout` would otherwise try to remove it again. The old text stays in the
    // hidden bar until the next notice replaces it.
    layout.notice_timeout_ = 0;
    gtk_widget_hide(layout.notice_bar_);
    return G_SOURCE_REMOVE;
}

// Searches at once for whatever text the entry kept from last time; an empty entry just ends any
// earlier search.
void WindowLayout::open_find() {
    show_find();
    search();
}

void WindowLayout::close_find() {
    // Ends the search and its highlighting, but leaves the text in the entry for the next opening.
    webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view_));
    gtk_label_set_text(GTK_LABEL(find_status_), "");
    gtk_widget_hide(find_bar_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

bool WindowLayout::find_is_open() const {
    return gtk_widget_get_visible(find_bar_) != FALSE;
}

// A closed bar opens again with the text it had, and the engine goes on from the match it
// last found.
void WindowLayout::find_next() {
    if (!find_is_open()) {
        show_find();
    }
    // With an empty entry there is nothing to step through, so the call at most opens the bar and
    // focuses it.
    if (*gtk_entry_get_text(GTK_ENTRY(find_entry_)) != '\0') {
        webkit_find_controller_search_next(webkit_web_view_get_find_controller(view_));
    }
}

void WindowLayout::find_previous() {
    if (!find_is_open()) {
        show_find();
    }
    if (*gtk_entry_get_text(GTK_ENTRY(find_entry_)) != '\0') {
        webkit_find_controller_search_previous(webkit_web_view_get_find_controller(view_));
    }
}

void WindowLayout::show_find() {
    gtk_widget_show(find_bar_);
    gtk_widget_grab_focus(find_entry_);
}

void WindowLayout::search() {
    WebKitFindController* finder = webkit_web_view_get_find_controller(view_);
    const char* text = gtk_entry_get_text(GTK_ENTRY(find_entry_));
    // An earlier "no result" text must not linger: the outcome of this search arrives later,
    // through `on_found` or `on_find_failed`.
    gtk_label_set_text(GTK_LABEL(find_status_), "");
    if (text == nullptr || *text == '\0') {
        webkit_find_controller_search_finish(finder);
        return;
    }
    // Matching ignores case and wraps at the ends of the page; G_MAXUINT puts no practical limit
    // on the number of matches.
    webkit_find_controller_search(
        finder, text, WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND,
        G_MAXUINT);
}

void WindowLayout::on_find_changed(GtkSearchEntry*, gpointer self) {
    static_cast<WindowLayout*>(self)->search();
}

// Serves both the entry's signals and the button's `clicked`, which all pass the emitting widget
// first.
void WindowLayout::on_find_next(GtkWidget*, gpointer self) {
    webkit_find_controller_search_next(
        webkit_web_view_get_find_controller(static_cast<WindowLayout*>(self)->view_));
}

void WindowLayout::on_find_previous(GtkWidget*, gpointer self) {
    webkit_find_controller_search_previous(
        webkit_web_view_get_find_controller(static_cast<WindowLayout*>(self)->view_));
}

void WindowLayout::on_find_stop(GtkSearchEntry*, gpointer self) {
    static_cast<WindowLayout*>(self)->close_find();
}

void WindowLayout::on_find_failed(WebKitFindController*, gpointer self) {
    gtk_label_set_text(GTK_LABEL(static_cast<WindowLayout*>(self)->find_status_), kFindNothing);
}

void WindowLayout::on_found(WebKitFindController*, guint, gpointer self) {
    gtk_label_set_text(GTK_LABEL(static_cast<WindowLayout*>(self)->find_status_), "");
}

// `row` must belong to this layout. Destroying it takes it out of the list at once, so the
// emptiness check already sees the rows that remain.
void WindowLayout::remove_download_row(GtkWidget* row) {
    gtk_widget_destroy(row);
    hide_empty_strip();
}

// The row is returned empty and not yet visible: filling and showing it is left to the caller, as
// a window-wide `show_all` does not reach inside the strip.
GtkWidget* WindowLayout::add_download_row() {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    set_accessible_role(row, ATK_ROLE_LIST_ITEM);
    gtk_container_set_border_width(GTK_CONTAINER(row), 4);
    gtk_box_pack_start(GTK_BOX(downloads_), row, FALSE, FALSE, 0);
    gtk_widget_show(downloads_strip_);
    return row;
}

void WindowLayout::move_download_row(GtkWidget* row, WindowLayout& to) {
    // Removing a widget drops its container's reference, which may be the last one; this one keeps
    // the row alive until the other list has taken it.
    const GObjectPtr<GtkWidget> held = g_ref(row);
    gtk_container_remove(GTK_CONTAINER(downloads_), row);
    gtk_box_pack_start(GTK_BOX(to.downloads_), row, FALSE, FALSE, 0);
    gtk_widget_show(to.downloads_strip_);
    hide_empty_strip();
}

void WindowLayout::hide_empty_strip() {
    // GLib represents an empty list as null, so a null pointer here means no rows are left.
    const GListPtr rows{gtk_container_get_children(GTK_CONTAINER(downloads_))};
    if (!rows) {
        gtk_widget_hide(downloads_strip_);
    }
}

// The strip's bound follows the window's height. Set only when it changes: setting it asks for
// a new layout, which allocates the root again at the same height.
void WindowLayout::on_root_allocated(GtkWidget*, GdkRectangle* allocation, gpointer self) {
    auto* strip = GTK_SCROLLED_WINDOW(static_cast<WindowLayout*>(self)->downloads_strip_);
    // A root 600 pixels high allows a strip of 150. Below 4 pixels the integer division gives 0,
    // which is raised to 1.
    const int bound = std::max(allocation->height / kStripShare, 1);
    if (gtk_scrolled_window_get_max_content_height(strip) != bound) {
        gtk_scrolled_window_set_max_content_height(strip, bound);
    }
}

}  // namespace ventarol::shell::gtk
