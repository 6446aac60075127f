#pragma once

// What a window shows around its web view: a find bar, a notice (with buttons when it needs
// them) or a question with two answers, and a strip of downloads (at most a quarter of the
// window's height, scrolled beyond). All of it is hidden until needed; the view fills the rest,
// in an overlay that other parts may lay small widgets over.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

// How a question in the notice bar ended: by one of its two buttons, or dropped unanswered (a
// notice or another question took the bar, or the bar was hidden).
enum class QuestionAnswer { allow, block, dropped };

class WindowLayout {
  public:
    // Builds the widgets around `view`; `root()` goes into the window.
    explicit WindowLayout(WebKitWebView* view);
    WindowLayout(const WindowLayout&) = delete;
    WindowLayout& operator=(const WindowLayout&) = delete;
    ~WindowLayout();

    GtkWidget* root() const { return root_; }
    // The overlay the view is in.
    GtkOverlay* view_overlay() const { return GTK_OVERLAY(view_overlay_); }

    struct NoticeButton {
        std::string label;  // may hold a mnemonic ("_Voltar")
        std::function<void()> action;
    };

    // Shows `text`; each button runs its action and hides the notice. A notice without a button
    // hides itself after a few seconds.
    void notice(const std::string& text, std::vector<NoticeButton> buttons = {});
    void notice(const std::string& text, const std::string& button, std::function<void()> action) {
        notice(text, {NoticeButton{button, std::move(action)}});
    }
    void hide_notice();
    // Asks `text` in the notice bar with two buttons, `allow` and `block` (labels with mnemonics:
    // "_Permitir"). Escape and the bar's close button answer `block`, which takes the focus, so
    // that a key meant for the page grants nothing.
    void question(const std::string& text, const std::string& allow, const std::string& block,
                  std::function<void(QuestionAnswer)> answer);

    // Opens the find bar and puts the cursor in it.
    void open_find();
    void close_find();
    bool find_is_open() const;
    // The next or previous match of the find bar's text; opens the bar when it is closed.
    void find_next();
    void find_previous();

    // Adds a row to the downloads strip and returns it; rows live until the user closes them.
    GtkWidget* add_download_row();
    // Drops a row; the strip goes when its last row does.
    void remove_download_row(GtkWidget* row);
    // Moves a row of this strip, with what it holds, to the end of `to`'s strip.
    void move_download_row(GtkWidget* row, WindowLayout& to);

  private:
    static void on_notice_response(GtkInfoBar* bar, int response, gpointer self);
    static gboolean on_notice_timeout(gpointer self);
    static void on_find_changed(GtkSearchEntry* entry, gpointer self);
    static void on_find_next(GtkWidget* widget, gpointer self);
    static void on_find_previous(GtkWidget* widget, gpointer self);
    static void on_find_stop(GtkSearchEntry* entry, gpointer self);
    static void on_find_failed(WebKitFindController* controller, gpointer self);
    static void on_found(WebKitFindController* controller, guint matches, gpointer self);
    static void on_root_allocated(GtkWidget* root, GdkRectangle* allocation, gpointer self);
    void hide_empty_strip();
    void show_find();
    void search();
    void cancel_notice_timeout();
    // Clears the bar's buttons; an open question is answered `dropped`.
    void clear_notice();

    WebKitWebView* view_;
    GtkWidget* root_;
    GtkWidget* view_overlay_;
    GtkWidget* notice_bar_;
    GtkWidget* notice_label_;
    std::vector<GtkWidget*> notice_buttons_;
    std::vector<std::function<void()>> notice_actions_;
    GtkWidget* block_button_ = nullptr;
    std::function<void(QuestionAnswer)> question_answer_;
    guint notice_timeout_ = 0;
    GtkWidget* find_bar_;
    GtkWidget* find_entry_;
    GtkWidget* find_status_;
    GtkWidget* downloads_;        // the rows
    GtkWidget* downloads_strip_;  // the scrolled strip that holds them
    // Last: its handlers go before anything they use.
    SignalConnections signals_;
};

}  // namespace ventarol::shell::gtk
