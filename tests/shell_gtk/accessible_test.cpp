// The window's own parts as assistive technology sees them (run in the test sandbox on a virtual
// display): the accessible tree of a window showing a PDF's notice bar and a finished download
// in its strip, walked as a screen reader walks it, with the names and roles a user hears.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/navigation_policy.hpp"
#include "shell/application.hpp"
#include "shell/gtk/backend.hpp"
#include "shell/window.hpp"
#include "test_support/packaged_pages.hpp"
#include "test_support/test_server.hpp"

namespace ventarol::shell {
namespace {

using test_support::brotli;
using test_support::PackagedPages;
using test_support::TestServer;

// One accessible: its role, its name, and the chain of named ancestors it is in.
struct Node {
    std::string role;
    std::string name;
    std::vector<std::string> inside;  // "role name" of each named ancestor, outermost first

    bool within(const std::string& ancestor) const {
        return std::ranges::find(inside, ancestor) != inside.end();
    }
};

std::string text_of(const char* text) {
    return text != nullptr ? text : "";
}

void walk(AtkObject* object, std::vector<std::string> inside, std::vector<Node>& nodes) {
    const std::string role = text_of(atk_role_get_name(atk_object_get_role(object)));
    const std::string name = text_of(atk_object_get_name(object));
    nodes.push_back({role, name, inside});
    if (!name.empty()) {
        inside.push_back(role + " " + name);
    }
    for (int i = 0; i < atk_object_get_n_accessible_children(object); ++i) {
        AtkObject* child = atk_object_ref_accessible_child(object, i);
        if (child != nullptr) {
            walk(child, inside, nodes);
            g_object_unref(child);
        }
    }
}

struct Snapshot {
    std::vector<Node> nodes;
    bool has(const std::string& role, const std::string& name,
             const std::string& ancestor = "") const {
        return std::ranges::any_of(nodes, [&](const Node& node) {
            return node.role == role && node.name == name &&
                   (ancestor.empty() || node.within(ancestor));
        });
    }
};

void find_view(GtkWidget* widget, gpointer found) {
    if (WEBKIT_IS_WEB_VIEW(widget)) {
        *static_cast<WebKitWebView**>(found) = WEBKIT_WEB_VIEW(widget);
    } else if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget), find_view, found);
    }
}

// The toplevel that holds the web view.
GtkWindow* program_window() {
    GList* toplevels = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* item = toplevels; item != nullptr && found == nullptr; item = item->next) {
        WebKitWebView* view = nullptr;
        find_view(GTK_WIDGET(item->data), &view);
        if (view != nullptr) {
            found = GTK_WINDOW(item->data);
        }
    }
    g_list_free(toplevels);
    return found;
}

constexpr char kNotice[] = "info bar Documento PDF: boleto.pdf";
constexpr char kStrip[] = "list Downloads";
constexpr char kRow[] = "list item dados.csv baixado";
constexpr char kPdf[] =
    "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
// The start page saves a file it made: the window's own download, a row in the strip.
constexpr char kStartPage[] = R"(<!DOCTYPE html><html><body><a id="baixar" download="dados.csv"
href="data:text/csv;charset=utf-8,conta%3Bvalor">dados</a>
<script>document.getElementById("baixar").click();</script></body></html>)";

// Polls the window until the strip has its finished row (then goes to the PDF) and the PDF's
// notice shows; keeps the tree and closes the window.
struct Watch {
    std::string pdf_url;
    WindowHandle* window = nullptr;
    bool went_to_pdf = false;
    Snapshot seen;
    Snapshot last;  // the tree as last walked, shown when the test gives up
    bool done = false;
    bool gave_up = false;

    static gboolean tick(gpointer data) {
        auto& watch = *static_cast<Watch*>(data);
        GtkWindow* window = program_window();
        if (window == nullptr || watch.done) {
            return G_SOURCE_CONTINUE;
        }
        Snapshot snapshot;
        walk(gtk_widget_get_accessible(GTK_WIDGET(window)), {}, snapshot.nodes);
        watch.last = snapshot;
        if (!watch.went_to_pdf) {
            if (snapshot.has("list item", "dados.csv baixado")) {
                WebKitWebView* view = nullptr;
                find_view(GTK_WIDGET(window), &view);
                if (view != nullptr) {
                    webkit_web_view_load_uri(view, watch.pdf_url.c_str());
                    watch.went_to_pdf = true;
                }
            }
            return G_SOURCE_CONTINUE;
        }
        if (!snapshot.has("push button", "Salvar", kNotice)) {
            return G_SOURCE_CONTINUE;
        }
        watch.seen = std::move(snapshot);
        watch.done = true;
        (*watch.window)->close();
        return G_SOURCE_REMOVE;
    }
};

TEST(AccessibleTree, EveryPartOfTheWindowHasItsPortugueseNameAndRole) {
    const TestServer server{
        {{"/boleto.pdf", {{"headers", {{"Content-Type", "application/pdf"}}}, {"body", kPdf}}}}};
    PackagedPages pages;
    pages.pages["/index.html"] = brotli(kStartPage);
    // The test's own home (set by its CMake entry): the file lands under the name it gives.
    std::filesystem::remove_all(std::filesystem::path{g_get_home_dir()} / "Downloads");

    Watch watch;
    watch.pdf_url = server.url("/boleto.pdf", "http");
    WindowHandle window;
    watch.window = &window;
    auto built =
        ApplicationBuilder{gtk::backend({"accessible_test"}, app::top_frame_rule("127.0.0.1"))}
            .setup([&](AppHandle app) -> base::Result<void> {
                auto opened = WindowBuilder{std::move(app), "main", "index.html"}
                                  .downloads_from([](const base::Url&) { return true; })
                                  .build();
                if (!opened) {
                    return std::unexpected(opened.error());
                }
                window = *opened;
                return {};
            })
            .build(pages.make({}));
    ASSERT_TRUE(built.has_value());
    const guint poll = g_timeout_add(100, Watch::tick, &watch);
    const guint give_up = g_timeout_add_seconds(
        90,
        [](gpointer data) {
            auto& self = *static_cast<Watch*>(data);
            self.gave_up = true;
            (*self.window)->close();
            return G_SOURCE_REMOVE;
        },
        &watch);
    (*built)->run();
    if (!watch.gave_up) {
        g_source_remove(give_up);
    }
    if (!watch.done) {
        g_source_remove(poll);
    }
    std::string last_tree;
    for (const auto& node : watch.last.nodes) {
        last_tree +=
            std::string(node.inside.size() * 2, ' ') + node.role + " \"" + node.name + "\"\n";
    }
    ASSERT_TRUE(watch.done) << "the strip's row and the PDF's notice did not both show in time; "
                            << "the window's tree:\n"
                            << last_tree;

    // What a user hears, and where: each part's role and name inside the part it belongs to.
    struct Expected {
        const char* role;
        const char* name;
        const char* inside;
    };
    const Expected expected[] = {
        {"info bar", "Documento PDF: boleto.pdf", ""},
        {"push button", "Salvar", kNotice},
        {"push button", "Voltar", kNotice},
        {"push button", "Fechar", kNotice},
        {"list", "Downloads", ""},
        {"list item", "dados.csv baixado", kStrip},
        {"push button", "Abrir", kRow},
        {"push button", "Mostrar na pasta", kRow},
        {"push button", "Fechar", kRow},
        {"text", "Localizar na página", ""},
        {"push button", "Anterior", ""},
        {"push button", "Próximo", ""},
    };
    for (const auto& [role, name, inside] : expected) {
        SCOPED_TRACE(std::string{role} + " \"" + name + "\" in \"" + inside + "\"");
        EXPECT_TRUE(watch.seen.has(role, name, inside));
    }
    // No button is left without a name, nor named after its icon in English.
    for (const auto& node : watch.seen.nodes) {
        if (node.role == "push button") {
            SCOPED_TRACE(node.inside.empty() ? "" : node.inside.back());
            EXPECT_FALSE(node.name.empty());
            for (const char* english : {"Up", "Down", "Close", "Search"}) {
                EXPECT_NE(node.name, english);
            }
        }
    }
}

}  // namespace
}  // namespace ventarol::shell
