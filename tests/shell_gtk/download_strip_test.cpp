// The downloads strip on a real display (run in the test sandbox on a virtual display): it takes
// at most a quarter of the window whatever its rows, scrolls to the row that takes the keyboard
// focus, and hands its rows to another window's strip.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/gobject.hpp"
#include "shell/gtk/window_layout.hpp"
#include "test_support/wait.hpp"

namespace ventarol::shell::gtk {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// Runs GTK's pending events until `done` holds, up to ten seconds.
template <class Predicate>
bool settle_until(Predicate&& done) {
    return test_support::wait_until(
        [&] {
            while (gtk_events_pending()) {
                gtk_main_iteration_do(FALSE);
            }
            return done();
        },
        std::chrono::seconds(10), std::chrono::milliseconds(10));
}

// A window of kWidth x kHeight with the layout around a web view, shown.
class LaidOutWindow {
  public:
    LaidOutWindow()
        : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
          layout_(std::make_unique<WindowLayout>(WEBKIT_WEB_VIEW(webkit_web_view_new()))) {
        gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
        gtk_container_add(GTK_CONTAINER(window_), layout_->root());
        gtk_widget_show_all(window_);
    }
    LaidOutWindow(const LaidOutWindow&) = delete;
    LaidOutWindow& operator=(const LaidOutWindow&) = delete;
    ~LaidOutWindow() {
        layout_.reset();
        gtk_widget_destroy(window_);
    }

    WindowLayout& layout() { return *layout_; }
    int height() const { return gtk_widget_get_allocated_height(layout_->root()); }

    // The scrolled strip among the layout's widgets.
    GtkScrolledWindow* strip() const {
        const GListPtr children{gtk_container_get_children(GTK_CONTAINER(layout_->root()))};
        for (GList* child = children.get(); child != nullptr; child = child->next) {
            if (GTK_IS_SCROLLED_WINDOW(child->data)) {
                return GTK_SCROLLED_WINDOW(child->data);
            }
        }
        return nullptr;
    }
    int strip_height() const { return gtk_widget_get_allocated_height(GTK_WIDGET(strip())); }
    bool strip_shown() const { return gtk_widget_get_visible(GTK_WIDGET(strip())) != FALSE; }

    // A row as the downloads make one: a label and a button.
    GtkWidget* add_row(const std::string& text) {
        GtkWidget* row = layout_->add_download_row();
        gtk_box_pack_start(GTK_BOX(row), gtk_label_new(text.c_str()), FALSE, FALSE, 0);
        GtkWidget* button = gtk_button_new_with_label("Abrir");
        gtk_box_pack_start(GTK_BOX(row), button, FALSE, FALSE, 0);
        gtk_widget_show_all(row);
        return button;
    }

  private:
    GtkWidget* window_;
    std::unique_ptr<WindowLayout> layout_;
};

class DownloadStripTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }
};

TEST_F(DownloadStripTest, TakesAQuarterOfTheWindowAtMostAndScrollsToTheFocusedRow) {
    LaidOutWindow window;
    ASSERT_TRUE(settle_until([&] { return window.height() == kHeight; }));
    ASSERT_NE(window.strip(), nullptr);
    EXPECT_FALSE(window.strip_shown());

    // One row: the strip is as tall as the row, not the bound.
    window.add_row("linha-1.csv baixado");
    ASSERT_TRUE(settle_until([&] { return window.strip_height() > 1; }));
    const int one_row = window.strip_height();
    EXPECT_LT(one_row, kHeight / 8);

    GtkWidget* last = nullptr;
    for (int i = 2; i <= 400; ++i) {
        last = window.add_row("linha-" + std::to_string(i) + ".csv baixado");
    }
    GtkAdjustment* scroll = gtk_scrolled_window_get_vadjustment(window.strip());
    ASSERT_TRUE(settle_until([&] {
        return gtk_adjustment_get_upper(scroll) > 100.0 * one_row &&
               gtk_adjustment_get_page_size(scroll) > 0;
    }));
    EXPECT_EQ(window.height(), kHeight) << "the window grew with the strip";
    EXPECT_LE(window.strip_height(), kHeight / 4 + 2);  // the bound, and the bar's border
    EXPECT_GE(window.strip_height(), kHeight / 4);
    EXPECT_EQ(gtk_adjustment_get_value(scroll), 0.0);

    // The keyboard's focus on the last row's button scrolls it into view.
    GtkWidget* rows = gtk_widget_get_parent(gtk_widget_get_parent(last));
    int top = 0;
    int unused = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(last, rows, 0, 0, &unused, &top));
    const double bottom = top + gtk_widget_get_allocated_height(last);
    EXPECT_GT(bottom, gtk_adjustment_get_page_size(scroll)) << "the row is in view already";
    gtk_widget_grab_focus(last);
    ASSERT_TRUE(settle_until([&] {
        const double value = gtk_adjustment_get_value(scroll);
        return value <= top && bottom <= value + gtk_adjustment_get_page_size(scroll);
    })) << "shown from "
        << gtk_adjustment_get_value(scroll) << ", the button at " << top;
}

TEST_F(DownloadStripTest, RowsMoveToAnotherWindowsStripWithWhatTheyHold) {
    LaidOutWindow from;
    LaidOutWindow to;
    ASSERT_TRUE(settle_until([&] { return from.height() == kHeight && to.height() == kHeight; }));
    to.add_row("já estava");
    std::vector<GtkWidget*> rows;
    for (const char* text : {"relatorio.pdf baixado", "Baixando extrato.ofx"}) {
        rows.push_back(gtk_widget_get_parent(from.add_row(text)));
    }
    from.layout().move_download_row(rows[0], to.layout());
    EXPECT_TRUE(from.strip_shown()) << "one row is left";
    from.layout().move_download_row(rows[1], to.layout());
    EXPECT_FALSE(from.strip_shown());
    EXPECT_TRUE(to.strip_shown());

    // In `to`'s strip, after the row it had, in the order they came, each with its label.
    const GtkWidget* strip_box = gtk_widget_get_parent(rows[0]);
    const GListPtr in_to{gtk_container_get_children(GTK_CONTAINER(strip_box))};
    ASSERT_EQ(g_list_length(in_to.get()), 3u);
    EXPECT_EQ(g_list_nth_data(in_to.get(), 1), rows[0]);
    EXPECT_EQ(g_list_nth_data(in_to.get(), 2), rows[1]);
    const GListPtr held{gtk_container_get_children(GTK_CONTAINER(rows[1]))};
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(held.get()->data)), "Baixando extrato.ofx");
    ASSERT_TRUE(settle_until([&] { return to.strip_height() > 1; }));
}

}  // namespace
}  // namespace ventarol::shell::gtk
