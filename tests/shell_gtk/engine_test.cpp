// The shell on a real display (run in the test sandbox on a virtual display): the bridge
// between page script and the command handler, the user agent that a server receives, and the
// page menu and link preview under real pointer input.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/navigation_policy.hpp"
#include "app/setup_hook.hpp"
#include "shell/application.hpp"
#include "shell/bridge.hpp"
#include "shell/gtk/backend.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/link_preview.hpp"
#include "shell/gtk/page_menu.hpp"
#include "shell/window.hpp"
#include "test_support/packaged_pages.hpp"
#include "test_support/test_server.hpp"
#include "test_support/wait.hpp"

namespace ventarol::shell {
namespace {

using Json = nlohmann::json;
using test_support::brotli;
using test_support::PackagedPages;
using test_support::TestServer;

// A page of tests/shell_gtk/fixtures/.
std::string fixture(const std::string& name) {
    return test_support::read_fixture(std::string{VENTAROL_FIXTURES_DIR} + "/" + name);
}

// Every request the server's plain-http listener received, in order.
std::vector<Json> http_requests(const TestServer& server) {
    std::vector<Json> requests;
    for (auto& request : server.requests()) {
        if (request["listener"] == "http") {
            requests.push_back(std::move(request));
        }
    }
    return requests;
}

constexpr guint kGiveUpSeconds = 60;

constexpr std::string_view kServersHost = "127.0.0.1";

// Runs an application whose setup hook opens `open`; the loop ends when the window closes, or
// after a minute, failing the test. `site_host` is the one host the top frame may request.
int run_app(settings::ApplicationContext context, CommandHandler handler,
            std::function<base::Result<WindowHandle>(AppHandle)> open, WindowHandle& window,
            std::string_view site_host = kServersHost) {
    auto built = ApplicationBuilder{gtk::backend({"engine_test"},
                                                 app::top_frame_rule(std::string{site_host}))}
                     .command_handler(std::move(handler))
                     .setup([&](AppHandle app) -> base::Result<void> {
                         auto opened = open(std::move(app));
                         if (!opened) {
                             return std::unexpected(opened.error());
                         }
                         window = *opened;
                         return {};
                     })
                     .build(std::move(context));
    EXPECT_TRUE(built.has_value());
    const guint give_up = g_timeout_add_seconds(
        kGiveUpSeconds,
        [](gpointer data) {
            ADD_FAILURE() << "the page did not finish in time";
            (*static_cast<WindowHandle*>(data))->close();
            return G_SOURCE_REMOVE;
        },
        &window);
    const int status = (*built)->run();
    g_source_remove(give_up);
    return status;
}

void close_soon(WindowHandle window) {
    auto held = std::make_unique<WindowHandle>(std::move(window));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) {
            (*static_cast<WindowHandle*>(data))->close();
            return G_SOURCE_REMOVE;
        },
        held.release(),
        [](gpointer data) { std::unique_ptr<WindowHandle>{static_cast<WindowHandle*>(data)}; });
}

TEST(Bridge, PageCallsReachTheHandlerAndSubframesNeverDo) {
    // The page calls the handler in each way it may and reports; its two subframes (one of them
    // sandboxed) try every way they have to reach the handler, then tell it what they saw.
    PackagedPages pages;
    pages.pages["/index.html"] = brotli(fixture("bridge.html"));
    pages.pages["/frame.html"] = brotli(fixture("frame.html"));
    auto context = pages.make({"echo", "fail", "report", "from_frame", "granted_but_unknown"});
    ASSERT_FALSE(context.page_scripts.empty()) << "the bridge script was not built in";

    const std::string error_text = "quote \" and\nbreak";
    std::vector<std::string> calls;
    std::optional<Json> report;
    WindowHandle window;
    const int status = run_app(
        std::move(context),
        [&](CommandCall& call) {
            calls.push_back(call.name);
            if (call.name == "echo") {
                call.responder.respond(CommandResult::success(call.arguments));
            } else if (call.name == "fail") {
                call.responder.respond(CommandResult::failure(json_string(error_text)));
            } else if (call.name == "report") {
                report = Json::parse(call.arguments);
                call.responder.respond(CommandResult::success("null"));
                close_soon(window);
            } else {
                return false;
            }
            return true;
        },
        [](AppHandle app) {
            return WindowBuilder{std::move(app), "main", "index.html"}.title("bridge").build();
        },
        window);

    EXPECT_EQ(status, 0);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ((*report)["echo"], Json::parse(R"({"value":{"n":1,"s":"é\"\n"}})"));
    EXPECT_EQ((*report)["fail"], Json({{"error", error_text}}));
    EXPECT_EQ((*report)["refused"], Json({{"error", "Command versao_App not allowed by ACL"}}));
    EXPECT_EQ((*report)["unknown"], Json({{"error", "Command granted_but_unknown not found"}}));
    EXPECT_EQ((*report)["updater"],
              Json({{"error", "Command plugin:updater|check not allowed by ACL"}}));
    EXPECT_EQ((*report)["replaced"], "function");
    EXPECT_EQ((*report)["frames"], Json::parse(R"([{"bridge":"undefined","relay":"undefined"},
                              {"bridge":"undefined","relay":"undefined"}])"));
    EXPECT_EQ(calls, (std::vector<std::string>{"echo", "fail", "granted_but_unknown", "report"}));
}

// The handler is asked about the main frame's navigations only, each before its request leaves
// (link, form and script alike); a refusal keeps the page, and subframes load unjudged.
TEST(Navigation, MainFrameLeavesAreJudgedAndSubframesAreNot) {
    // Every frame the server serves tells the top page which address it loaded.
    const TestServer server{
        {{"*",
          {{"headers", {{"Content-Type", "text/html"}}}, {"body", fixture("frame_answer.html")}}}}};
    const std::string origin = server.url("", "http");
    // The page steps through the ways a page leaves for another host; ORIGIN is the server's.
    std::string page = fixture("leaving.html");
    for (auto at = page.find("ORIGIN"); at != std::string::npos; at = page.find("ORIGIN", at)) {
        page.replace(at, 6, origin);
    }
    PackagedPages pages;
    pages.pages["/index.html"] = brotli(page);

    std::vector<std::string> asked;
    std::optional<Json> report;
    WindowHandle window;
    run_app(
        pages.make({"report"}),
        [&](CommandCall& call) {
            report = Json::parse(call.arguments);
            call.responder.respond(CommandResult::success("null"));
            close_soon(window);
            return true;
        },
        [&](AppHandle app) {
            return WindowBuilder{std::move(app), "main", "index.html"}
                .on_refused_navigation([&](const base::Url& url) {
                    asked.push_back(url.href().substr(origin.size()));
                })
                .build();
        },
        window, "app.ventarol.com.br");

    ASSERT_TRUE(report.has_value());
    EXPECT_EQ((*report)["at"], "ventarol://localhost/index.html");
    EXPECT_EQ((*report)["frames"],
              Json::parse(R"(["/frame-named", "/frame-prevented", "/frame-static"])"));
    EXPECT_EQ(asked, (std::vector<std::string>{"/link?x=1#part", "/form?q=a+b", "/script"}));
    std::vector<std::string> requested;
    for (const auto& request : http_requests(server)) {
        requested.push_back(request["path"].get<std::string>());
    }
    std::ranges::sort(requested);
    EXPECT_EQ(requested,
              (std::vector<std::string>{"/frame-named", "/frame-prevented", "/frame-static"}));
}

TEST(UserAgent, ServerReceivesTheEngineDefaultFollowedByTheProductTag) {
    const TestServer server{
        {{"*", {{"headers", {{"Content-Type", "text/html"}}}, {"body", "ok"}}}}};
    PackagedPages pages;
    const std::string address = server.url("/", "http");
    pages.pages["/index.html"] = brotli("<script>location.replace('" + address + "')</script>");
    WindowHandle window;
    // Closes the window once the server has been asked.
    struct Watch {
        const TestServer* server;
        WindowHandle* window;
        bool closed = false;
    } watched{&server, &window};
    const guint watch = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            auto& w = *static_cast<Watch*>(data);
            if (!w.closed && *w.window && !http_requests(*w.server).empty()) {
                w.closed = true;
                (*w.window)->close();
            }
            return G_SOURCE_CONTINUE;
        },
        &watched);
    run_app(
        pages.make({}), [](CommandCall&) { return false; },
        [&](AppHandle app) -> base::Result<WindowHandle> {
            // The main window as the program opens it; the server is the site host here.
            return app::open_main_window(app, {});
        },
        window);
    g_source_remove(watch);
    const std::string tag = " VentarolDesktop/1.0.3";
    const auto requests = http_requests(server);
    ASSERT_FALSE(requests.empty());
    const auto agent = TestServer::header(requests.front(), "User-Agent");
    ASSERT_TRUE(agent.ends_with(tag)) << agent;
    EXPECT_TRUE(agent.starts_with("Mozilla/5.0 ")) << agent;
    EXPECT_NE(agent[agent.size() - tag.size() - 1], ' ') << agent;
}

// The restart probe (restart_probe.cpp) runs an application that restarts from a thread of its
// own; the restarted process writes its command line to the mark file.
TEST(Restart, StartsTheSameExecutableWithTheSameArgumentsFromAnyThread) {
    const std::string mark = ::testing::TempDir() + "restart-mark";
    std::remove(mark.c_str());
    const std::string program = VENTAROL_RESTART_PROBE;
    const std::string argument = "--an-argument";
    const char* argv[] = {program.c_str(), mark.c_str(), argument.c_str(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(
        ::posix_spawn(&child, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ),
        0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream written{mark};
    std::stringstream seen;
    seen << written.rdbuf();
    EXPECT_EQ(seen.str(), program + '\0' + mark + '\0' + argument + '\0');
}

// ---- The page menu and the link preview, on a page of the main window ----

// The first widget in `widget` (itself included, internal children too) that `match` accepts.
GtkWidget* find_widget(GtkWidget* widget, const std::function<bool(GtkWidget*)>& match) {
    if (match(widget)) {
        return widget;
    }
    if (!GTK_IS_CONTAINER(widget)) {
        return nullptr;
    }
    struct Search {
        const std::function<bool(GtkWidget*)>* match;
        GtkWidget* found = nullptr;
    } search{&match};
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            auto& s = *static_cast<Search*>(data);
            if (s.found == nullptr) {
                s.found = find_widget(child, *s.match);
            }
        },
        &search);
    return search.found;
}

// The one toplevel window with a web view in it.
GtkWidget* main_toplevel() {
    const gtk::GListPtr toplevels{gtk_window_list_toplevels()};
    for (GList* item = toplevels.get(); item != nullptr; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        if (find_widget(window, [](GtkWidget* w) { return WEBKIT_IS_WEB_VIEW(w); })) {
            return window;
        }
    }
    return nullptr;
}

// Runs the main loop until `done` holds, or fails after a limit.
bool spin_until(const std::function<bool()>& done) {
    return test_support::wait_until(
        [&] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            return done();
        },
        std::chrono::seconds(20));
}

// Moves the pointer to (x, y) of `view` (its coordinates in CSS pixels at zoom 1) with real X
// input, and clicks `button` there unless it is 0.
void pointer_to(GtkWidget* view, int x, int y, int button = 0) {
    int origin_x = 0;
    int origin_y = 0;
    gdk_window_get_origin(gtk_widget_get_window(view), &origin_x, &origin_y);
    GtkAllocation at{};
    gtk_widget_get_allocation(view, &at);
    // The view may share its parent's window: its allocation is then within that window.
    if (!gtk_widget_get_has_window(view)) {
        origin_x += at.x;
        origin_y += at.y;
    }
    std::vector<std::string> args = {"xdotool", "mousemove", "--sync", std::to_string(origin_x + x),
                                     std::to_string(origin_y + y)};
    if (button != 0) {
        args.insert(args.end(), {"click", std::to_string(button)});
    }
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    int status = -1;
    gtk::GErrorPtr error;
    GError* raw_error = nullptr;
    const gboolean ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                      nullptr, nullptr, nullptr, &status, &raw_error);
    error.reset(raw_error);
    ASSERT_TRUE(ran) << error->message;
    ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "xdotool failed";
}

// Opens `page` in the main window; once the page reports through the bridge ("report"), runs
// `steps` on the report and the window's view, inside the main loop, then closes the window.
// The page may also call "clicked", counted in `clicks`.
void with_page(const std::string& page,
               const std::function<void(const Json& report, WebKitWebView* view)>& steps,
               int* clicks = nullptr) {
    PackagedPages pages;
    pages.pages["/index.html"] = brotli(page);
    WindowHandle window;
    std::optional<Json> report;
    struct Run {
        const std::function<void(const Json&, WebKitWebView*)>* steps;
        std::optional<Json>* report;
        WindowHandle* window;
    } run{&steps, &report, &window};
    run_app(
        pages.make({"report", "clicked"}),
        [&](CommandCall& call) {
            call.responder.respond(CommandResult::success("null"));
            if (call.name == "clicked") {
                if (clicks != nullptr) {
                    ++*clicks;
                }
                return true;
            }
            report = Json::parse(call.arguments);
            g_idle_add(
                [](gpointer data) {
                    auto& r = *static_cast<Run*>(data);
                    GtkWidget* toplevel = main_toplevel();
                    GtkWidget* view =
                        toplevel == nullptr ? nullptr : find_widget(toplevel, [](GtkWidget* w) {
                            return WEBKIT_IS_WEB_VIEW(w);
                        });
                    EXPECT_NE(view, nullptr);
                    if (view != nullptr) {
                        (*r.steps)(**r.report, WEBKIT_WEB_VIEW(view));
                    }
                    (*r.window)->close();
                    return G_SOURCE_REMOVE;
                },
                &run);
            return true;
        },
        [](AppHandle app) {
            return WindowBuilder{std::move(app), "main", "index.html"}.build();
        },
        window);
    ASSERT_TRUE(report.has_value()) << "the page never reported";
}

// The right-click menu over a misspelt Portuguese word in a text area: WebKit's items, with
// Portuguese spelling guesses among them, then the page's address to copy, which the item puts
// on the clipboard (the address as it is then, fragment included).
TEST(PageMenu, OffersPortugueseGuessesAndCopiesThePageAddress) {
    const std::string page = R"html(
<textarea id="texto" style="position:fixed;left:10px;top:10px;width:500px;height:60px;
  font:20px monospace;padding:4px;border:1px solid">Pagamento da fatrua</textarea>
<iframe style="position:fixed;left:10px;top:200px;width:300px;height:80px;border:0"
  src="data:text/html,<body style='margin:0'><textarea id=t style='width:280px;height:60px'>
  </textarea><script>document.getElementById('t').addEventListener('focus',
  () => parent.postMessage('focada', '*'))</script>"></iframe>
<script>
// The frame of another origin tells when its own text area has the focus.
window.addEventListener("message", () => window.ventarol.invoke("clicked"));
window.addEventListener("load", () => {
  const area = document.getElementById("texto");
  history.replaceState(null, "", "#fatura-7");
  // The middle of the last word: the text area's content box, plus the width of what precedes
  // the word in the area's own font, plus half the word's.
  const context = document.createElement("canvas").getContext("2d");
  context.font = getComputedStyle(area).font;
  const box = area.getBoundingClientRect();
  const style = getComputedStyle(area);
  const left = box.left + area.clientLeft + parseFloat(style.paddingLeft);
  const top = box.top + area.clientTop + parseFloat(style.paddingTop);
  window.ventarol.invoke("report", {
    x: Math.round(left + context.measureText("Pagamento da ").width +
                  context.measureText("fatrua").width / 2),
    y: Math.round(top + 12) });
});
</script>)html";
    struct Menu {
        bool seen = false;
        std::vector<std::string> guesses;
        std::vector<std::string> labels;
        gtk::GObjectPtr<GAction> last_action;
    } menu;
    int frame_focused = 0;
    with_page(
        page,
        [&](const Json& report, WebKitWebView* view) {
            // Spell-checking starts when the top document first focuses a field for writing:
            // neither the start nor a click into a frame of another origin's own field turns it on.
            WebKitWebContext* context = webkit_web_view_get_context(view);
            EXPECT_FALSE(webkit_web_context_get_spell_checking_enabled(context));
            pointer_to(GTK_WIDGET(view), 40, 230, 1);
            ASSERT_TRUE(spin_until([&] { return frame_focused == 1; })) << "the frame had no focus";
            EXPECT_FALSE(webkit_web_context_get_spell_checking_enabled(context));
            webkit_web_view_evaluate_javascript(view, "document.getElementById('texto').focus()",
                                                -1, nullptr, nullptr, nullptr, nullptr, nullptr);
            ASSERT_TRUE(
                spin_until([&] { return webkit_web_context_get_spell_checking_enabled(context); }));
            gtk::SignalConnections signals;
            signals.connect(
                view, "context-menu",
                G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* context_menu, GdkEvent*,
                               WebKitHitTestResult*, gpointer data) -> gboolean {
                    auto& m = *static_cast<Menu*>(data);
                    m.seen = true;
                    GList* items = webkit_context_menu_get_items(context_menu);
                    for (GList* at = items; at != nullptr; at = at->next) {
                        auto* item = static_cast<WebKitContextMenuItem*>(at->data);
                        // An item's label is on its GtkAction only, which GTK 3
                        // has deprecated.
                        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                        GtkAction* action = webkit_context_menu_item_get_action(item);
                        const char* label =
                            action != nullptr ? gtk_action_get_label(action) : nullptr;
                        G_GNUC_END_IGNORE_DEPRECATIONS
                        m.labels.emplace_back(label != nullptr ? label : "");
                        if (webkit_context_menu_item_get_stock_action(item) ==
                            WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS) {
                            m.guesses.push_back(m.labels.back());
                        }
                        if (at->next == nullptr) {
                            m.last_action = gtk::g_ref(webkit_context_menu_item_get_gaction(item));
                        }
                    }
                    // Not shown: the test reads it and uses its item itself.
                    return TRUE;
                }),
                &menu);
            pointer_to(GTK_WIDGET(view), report["x"], report["y"], 3);
            ASSERT_TRUE(spin_until([&] { return menu.seen; })) << "no context menu";
            ASSERT_TRUE(menu.last_action);
            EXPECT_EQ(menu.labels.back(), gtk::PageMenu::kCopyAddressText);
            EXPECT_STREQ(g_action_get_name(menu.last_action.get()),
                         gtk::PageMenu::kCopyAddressAction.data());
            EXPECT_TRUE(std::ranges::find(menu.guesses, "fatura") != menu.guesses.end())
                << "guesses: " << testing::PrintToString(menu.guesses)
                << " menu: " << testing::PrintToString(menu.labels);

            GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
            gtk_clipboard_set_text(clipboard, "antes", -1);
            g_action_activate(menu.last_action.get(), nullptr);
            const gtk::GCharPtr copied{gtk_clipboard_wait_for_text(clipboard)};
            ASSERT_TRUE(copied);
            EXPECT_STREQ(copied.get(), "ventarol://localhost/index.html#fatura-7");
        },
        &frame_focused);
}

// Reports the centre of element `id` once the page has loaded.
constexpr std::string_view kReportCentre = R"html(<script>
const centre = (element) => { const r = element.getBoundingClientRect();
  return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }; };
</script>)html";

// The address of the link under the pointer shows over the page's bottom-left corner, taking no
// room from the page and no click from it, and goes when the pointer leaves the link.
TEST(LinkPreview, ShowsTheLinkUnderThePointerOverThePage) {
    const std::string address = "https://app.ventarol.com.br/faturas/7?via=menu";
    const std::string page = std::string{kReportCentre} + R"html(
<body style="margin:0">
<a id="link" href=")html" + address +
                             R"html(" style="position:fixed;left:0;bottom:0;width:300px;
  height:80px;display:block" onclick="event.preventDefault(); window.ventarol.invoke('clicked')">
  fatura 7</a>
<div id="vazio" style="position:fixed;right:0;top:0;width:300px;height:80px"></div>
<script>
window.addEventListener("load", () => window.ventarol.invoke("report", {
  link: centre(document.getElementById("link")),
  link_corner: { x: 5, y: window.innerHeight - 5 },
  empty: centre(document.getElementById("vazio")) }));
</script></body>)html";
    int clicks = 0;
    with_page(
        page,
        [&](const Json& report, WebKitWebView* view) {
            GtkWidget* preview =
                find_widget(gtk_widget_get_toplevel(GTK_WIDGET(view)), [](GtkWidget* w) {
                    return gtk_widget_get_name(w) == gtk::LinkPreview::kWidgetName;
                });
            ASSERT_NE(preview, nullptr);
            const int height = gtk_widget_get_allocated_height(GTK_WIDGET(view));
            const auto shows = [&](const std::string& text) {
                return gtk_widget_get_mapped(preview) &&
                       gtk_label_get_text(GTK_LABEL(preview)) == text;
            };
            pointer_to(GTK_WIDGET(view), report["link"]["x"], report["link"]["y"]);
            EXPECT_TRUE(spin_until([&] { return shows(address); }))
                << "shown: " << gtk_widget_get_mapped(preview) << " "
                << gtk_label_get_text(GTK_LABEL(preview));
            EXPECT_EQ(gtk_widget_get_allocated_height(GTK_WIDGET(view)), height);
            // A click where the label lies reaches the link beneath it.
            pointer_to(GTK_WIDGET(view), report["link_corner"]["x"], report["link_corner"]["y"], 1);
            EXPECT_TRUE(spin_until([&] { return clicks == 1; }))
                << "the click did not reach the page";
            pointer_to(GTK_WIDGET(view), report["empty"]["x"], report["empty"]["y"]);
            EXPECT_TRUE(spin_until([&] { return !gtk_widget_get_mapped(preview); }));
        },
        &clicks);
}

}  // namespace
}  // namespace ventarol::shell
