// The shell on a real display (run in the test sandbox on a virtual display): the bridge
// between page script and the command handler, and the user agent that a server receives.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "app/setup_hook.hpp"
#include "shell/application.hpp"
#include "shell/bridge.hpp"
#include "shell/gtk/backend.hpp"
#include "shell/window.hpp"

namespace ventarol::shell {
namespace {

using Json = nlohmann::json;

// A restarted test process finds this variable set: it writes its arguments to the named file
// and ends before any test runs again.
constexpr char kRestartMark[] = "VENTAROL_ENGINE_TEST_RESTART_MARK";
// The restart test's child process finds this variable set (to the file the restarted process
// writes) and runs the application that restarts.
constexpr char kRestartChild[] = "VENTAROL_ENGINE_TEST_RESTART_CHILD";

const bool restarted_here = [] {
    const char* mark = std::getenv(kRestartMark);
    if (mark == nullptr) {
        return false;
    }
    std::ofstream out{mark};
    std::ifstream cmdline{"/proc/self/cmdline"};
    out << cmdline.rdbuf();
    out.close();
    std::_Exit(0);
}();

constexpr guint kGiveUpSeconds = 60;

std::vector<std::uint8_t> brotli(const std::string& text) {
    char path[] = "/tmp/ventarol-page-XXXXXX";
    const int fd = ::mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe{
        ::popen(("brotli -c " + std::string{path}).c_str(), "r"), ::pclose};
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<long>(n));
    }
    ::unlink(path);
    return bytes;
}

// The program's own context with test pages in place of the start page, and a policy that
// grants `granted` to the window "main" on local pages.
struct TestContext {
    std::map<std::string, std::vector<std::uint8_t>> pages;

    settings::ApplicationContext make(const std::vector<std::string>& granted) const {
        settings::PackagedContent::Table table;
        for (const auto& [path, bytes] : pages) {
            table.emplace(path, bytes);
        }
        auto context = settings::build_context(settings::PackagedContent{std::move(table)});
        settings::AccessPolicy::Table grants;
        for (const auto& command : granted) {
            grants[command] = {settings::GrantEntry{{true, std::nullopt}, {"main"}, {}}};
        }
        context.access_policy = settings::AccessPolicy{std::move(grants), {}, {}};
        return context;
    }
};

// Runs an application whose setup hook opens `open`; the loop ends when the window closes, or
// after a minute, failing the test.
int run_app(settings::ApplicationContext context, CommandHandler handler,
            std::function<base::Result<WindowHandle>(AppHandle)> open, WindowHandle& window) {
    auto built = ApplicationBuilder{gtk::backend({"engine_test"})}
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

constexpr char kBridgePage[] = R"html(<!doctype html>
<meta charset="utf-8">
<iframe src="ventarol://localhost/frame.html"></iframe>
<iframe sandbox="allow-scripts" src="ventarol://localhost/frame.html"></iframe>
<script>
const frames = [];
window.addEventListener("message", (event) => frames.push(event.data));
const settle = (promise) => promise.then((value) => ({ value }), (error) => ({ error }));
window.addEventListener("load", async () => {
  const report = {};
  report.echo = await settle(window.ventarol.invoke("echo", { n: 1, s: "é\"\n" }));
  report.fail = await settle(window.ventarol.invoke("fail"));
  report.refused = await settle(window.ventarol.invoke("versao_App"));
  report.unknown = await settle(window.ventarol.invoke("granted_but_unknown"));
  report.updater = await settle(window.ventarol.updater.check());
  report.replaced = (() => { try { window.ventarol.invoke = null; } catch {} return typeof window.ventarol.invoke; })();
  while (frames.length < 2) await new Promise((resolve) => setTimeout(resolve, 50));
  // Give a call the frames might have slipped through time to arrive first.
  await new Promise((resolve) => setTimeout(resolve, 500));
  report.frames = frames;
  await window.ventarol.invoke("report", report);
});
</script>)html";

// A subframe tries every way it has to reach the handler, then tells the top page what it saw.
constexpr char kFramePage[] = R"html(<!doctype html>
<script>
const bridge = typeof window.ventarol;
try { window.ventarol.invoke("from_frame"); } catch {}
const detail = JSON.stringify({ id: 1, command: "from_frame", args: {} });
window.dispatchEvent(new CustomEvent("ventarol:invoke", { detail }));
const relay = typeof (window.webkit && window.webkit.messageHandlers &&
                      window.webkit.messageHandlers.ventarol);
parent.postMessage({ bridge, relay }, "*");
</script>)html";

TEST(Bridge, PageCallsReachTheHandlerAndSubframesNeverDo) {
    TestContext pages;
    pages.pages["/index.html"] = brotli(kBridgePage);
    pages.pages["/frame.html"] = brotli(kFramePage);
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

// Answers HTTP requests on 127.0.0.1 with `body`, one connection at a time, and keeps the path
// and User-Agent header of each.
class LoopbackServer {
  public:
    struct Request {
        std::string path;
        std::string user_agent;
    };

    explicit LoopbackServer(std::string body) : body_(std::move(body)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        EXPECT_EQ(::listen(listener_, 8), 0);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<Request> requests() const {
        const std::lock_guard lock{mutex_};
        return requests_;
    }

  private:
    void serve() {
        for (int connection; (connection = ::accept(listener_, nullptr, nullptr)) >= 0;) {
            // A connection opened ahead of need may never carry a request.
            const timeval wait{2, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            std::string request;
            std::array<char, 4096> buffer{};
            ssize_t n = 0;
            while (request.find("\r\n\r\n") == std::string::npos &&
                   (n = ::read(connection, buffer.data(), buffer.size())) > 0) {
                request.append(buffer.data(), static_cast<std::size_t>(n));
            }
            if (request.find("\r\n\r\n") != std::string::npos) {
                record(request);
                const std::string response =
                    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                    std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
                (void)::write(connection, response.data(), response.size());
            }
            ::close(connection);
        }
    }

    void record(const std::string& request) {
        Request seen;
        const auto path = request.find(' ') + 1;
        seen.path = request.substr(path, request.find(' ', path) - path);
        constexpr std::string_view kHeader = "\r\nUser-Agent: ";
        if (const auto at = request.find(kHeader); at != std::string::npos) {
            const auto start = at + kHeader.size();
            seen.user_agent = request.substr(start, request.find("\r\n", start) - start);
        }
        const std::lock_guard lock{mutex_};
        requests_.push_back(std::move(seen));
    }

    std::string body_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

// Every frame the loopback server serves tells the top page which address it loaded.
constexpr char kFrameAnswer[] =
    "<!doctype html><script>parent.postMessage(location.pathname, '*')</script>";

// Steps through the ways a page leaves for another host; ORIGIN is the loopback server's.
constexpr char kLeavingPage[] = R"html(<!doctype html>
<meta charset="utf-8">
<iframe src="ORIGIN/frame-static"></iframe>
<iframe id="later"></iframe>
<iframe name="named"></iframe>
<a id="prevented" href="ORIGIN/frame-prevented">prevented</a>
<a id="named-link" target="named" href="ORIGIN/frame-named">named</a>
<a id="link" href="ORIGIN/link?x=1#part">link</a>
<form id="form" action="ORIGIN/form?old=1"><input name="q" value="a b"></form>
<script>
const frames = [];
window.addEventListener("message", (event) => frames.push(event.data));
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const framesLoaded = async (count) => {
  while (frames.length < count) await pause(50);
};
document.getElementById("prevented").addEventListener("click", (event) => event.preventDefault());
window.addEventListener("load", async () => {
  await framesLoaded(1);
  // A link whose click the page cancels, then loaded into a frame: a subframe navigation.
  document.getElementById("prevented").click();
  document.getElementById("later").src = document.getElementById("prevented").href;
  await framesLoaded(2);
  // A top-document link aimed at a named frame.
  document.getElementById("named-link").click();
  await framesLoaded(3);
  // The main frame: a link, a form, and script.
  document.getElementById("link").click();
  await pause(300);
  document.getElementById("form").requestSubmit();
  await pause(300);
  location.assign("ORIGIN/script");
  await pause(500);
  await window.ventarol.invoke("report", { frames: frames.sort(), at: location.href });
});
</script>)html";

// The handler is asked about the main frame's navigations only, each before its request leaves
// (link, form and script alike); a refusal keeps the page, and subframes load unjudged.
TEST(Navigation, MainFrameLeavesAreJudgedAndSubframesAreNot) {
    LoopbackServer server{kFrameAnswer};
    const std::string origin = server.origin();
    std::string page = kLeavingPage;
    for (auto at = page.find("ORIGIN"); at != std::string::npos; at = page.find("ORIGIN", at)) {
        page.replace(at, 6, origin);
    }
    TestContext pages;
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
                .on_navigation(
                    {.allows =
                         [&](const base::Url& url) { return !url.href().starts_with(origin); },
                     .refused =
                         [&](const base::Url& url) {
                             asked.push_back(url.href().substr(origin.size()));
                         }})
                .build();
        },
        window);

    ASSERT_TRUE(report.has_value());
    EXPECT_EQ((*report)["at"], "ventarol://localhost/index.html");
    EXPECT_EQ((*report)["frames"],
              Json::parse(R"(["/frame-named", "/frame-prevented", "/frame-static"])"));
    EXPECT_EQ(asked, (std::vector<std::string>{"/link?x=1#part", "/form?q=a+b", "/script"}));
    std::vector<std::string> requested;
    for (const auto& request : server.requests()) {
        requested.push_back(request.path);
    }
    std::ranges::sort(requested);
    EXPECT_EQ(requested,
              (std::vector<std::string>{"/frame-named", "/frame-prevented", "/frame-static"}));
}

TEST(UserAgent, ServerReceivesTheEngineDefaultFollowedByTheProductTag) {
    LoopbackServer server{"ok"};
    TestContext pages;
    const std::string address = server.origin() + "/";
    pages.pages["/index.html"] = brotli("<script>location.replace('" + address + "')</script>");
    WindowHandle window;
    bool left_for_the_server = false;
    // Closes the window once the server has been asked.
    struct Watch {
        LoopbackServer* server;
        WindowHandle* window;
        bool closed = false;
    } watched{&server, &window};
    const guint watch = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            auto& w = *static_cast<Watch*>(data);
            if (!w.closed && *w.window && !w.server->requests().empty()) {
                w.closed = true;
                (*w.window)->close();
            }
            return G_SOURCE_CONTINUE;
        },
        &watched);
    run_app(
        pages.make({}), [](CommandCall&) { return false; },
        [&](AppHandle app) -> base::Result<WindowHandle> {
            // The main window as the program opens it, with a policy that lets the test leave.
            return app::open_main_window(app, {.allows =
                                                   [&](const base::Url& url) {
                                                       left_for_the_server |= url.href() == address;
                                                       return true;
                                                   },
                                               .refused = {}});
        },
        window);
    g_source_remove(watch);
    EXPECT_TRUE(left_for_the_server);
    const std::string tag = " VentarolDesktop/1.0.3";
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    const auto& agent = requests.front().user_agent;
    ASSERT_TRUE(agent.ends_with(tag)) << agent;
    EXPECT_TRUE(agent.starts_with("Mozilla/5.0 ")) << agent;
    EXPECT_NE(agent[agent.size() - tag.size() - 1], ' ') << agent;
}

// The application that restarts from a thread of its own; runs in a process of its own, since
// the test process has run other applications and its threads do not survive a fork.
[[noreturn]] void run_application_that_restarts(const std::string& mark) {
    ::setenv(kRestartMark, mark.c_str(), 1);
    std::ifstream own{"/proc/self/cmdline"};
    std::vector<std::string> argv;
    for (std::string argument; std::getline(own, argument, '\0');) {
        argv.push_back(argument);
    }
    TestContext pages;
    pages.pages["/index.html"] = brotli(
        "<script>addEventListener('load', () => window.ventarol.invoke('restart'))</script>");
    auto context = pages.make({"restart"});
    auto built = ApplicationBuilder{gtk::backend(argv)}
                     .command_handler([](CommandCall& call) {
                         std::thread([app = call.app] { app.restart(); }).detach();
                         return true;
                     })
                     .setup([](AppHandle app) -> base::Result<void> {
                         auto window = WindowBuilder{std::move(app), "main", "index.html"}.build();
                         if (!window) {
                             return std::unexpected(window.error());
                         }
                         return {};
                     })
                     .build(std::move(context));
    if (built) {
        g_timeout_add_seconds(
            kGiveUpSeconds, [](gpointer) -> gboolean { std::_Exit(3); }, nullptr);
        (*built)->run();
    }
    std::_Exit(2);  // the loop ended without a restart
}

TEST(Restart, StartsTheSameExecutableWithTheSameArgumentsFromAnyThread) {
    if (const char* mark = std::getenv(kRestartChild)) {
        run_application_that_restarts(mark);
    }
    const std::string mark = ::testing::TempDir() + "restart-mark";
    std::remove(mark.c_str());
    std::ifstream own{"/proc/self/cmdline"};
    std::string program;
    std::getline(own, program, '\0');
    const std::string filter = "--gtest_filter=Restart.*";

    // Only exec after the fork: argument and environment arrays are made before it.
    const std::string child_mark = std::string{kRestartChild} + "=" + mark;
    std::vector<const char*> environment{child_mark.c_str()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.push_back(*entry);
    }
    environment.push_back(nullptr);
    const char* argv[] = {program.c_str(), filter.c_str(), nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        ::execve("/proc/self/exe", const_cast<char**>(argv),
                 const_cast<char**>(environment.data()));
        std::_Exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream written{mark};
    std::stringstream seen;
    seen << written.rdbuf();
    EXPECT_EQ(seen.str(), program + '\0' + filter + '\0');
}

}  // namespace
}  // namespace ventarol::shell
