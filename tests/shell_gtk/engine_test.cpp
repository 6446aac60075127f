// The shell on a real display (run under xvfb-run): the bridge between page script and the
// command handler, and the user agent that a server receives.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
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
    EXPECT_EQ((*report)["frames"], Json::parse(R"([{"bridge":"undefined","relay":"undefined"},
                              {"bridge":"undefined","relay":"undefined"}])"));
    EXPECT_EQ(calls, (std::vector<std::string>{"echo", "fail", "granted_but_unknown", "report"}));
}

// Accepts one HTTP request on 127.0.0.1 and keeps its User-Agent header.
class OneRequestServer {
  public:
    OneRequestServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        EXPECT_EQ(::listen(listener_, 4), 0);
        thread_ = std::thread([this] { serve(); });
    }
    ~OneRequestServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }

    std::uint16_t port() const { return port_; }
    const std::string& user_agent() const { return user_agent_; }

  private:
    void serve() {
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) {
            return;
        }
        std::string request;
        std::array<char, 4096> buffer{};
        ssize_t n = 0;
        while (request.find("\r\n\r\n") == std::string::npos &&
               (n = ::read(connection, buffer.data(), buffer.size())) > 0) {
            request.append(buffer.data(), static_cast<std::size_t>(n));
        }
        constexpr std::string_view kHeader = "\r\nUser-Agent: ";
        if (const auto at = request.find(kHeader); at != std::string::npos) {
            const auto start = at + kHeader.size();
            user_agent_ = request.substr(start, request.find("\r\n", start) - start);
        }
        const std::string response =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2\r\n"
            "Connection: close\r\n\r\nok";
        (void)::write(connection, response.data(), response.size());
        ::close(connection);
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::string user_agent_;
    std::thread thread_;
};

TEST(UserAgent, ServerReceivesTheEngineDefaultFollowedByTheProductTag) {
    OneRequestServer server;
    TestContext pages;
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    pages.pages["/index.html"] = brotli("<script>location.replace('" + address + "')</script>");
    WindowHandle window;
    bool left_for_the_server = false;
    run_app(
        pages.make({}), [](CommandCall&) { return false; },
        [&](AppHandle app) -> base::Result<WindowHandle> {
            // The main window as the program opens it, with a policy that lets the test leave.
            return app::open_main_window(app, [&](const base::Url& url) {
                if (url.href() == address) {
                    left_for_the_server = true;
                    close_soon(window);
                }
                return true;
            });
        },
        window);
    EXPECT_TRUE(left_for_the_server);
    const std::string tag = " VentarolDesktop/1.0.3";
    const auto& agent = server.user_agent();
    ASSERT_TRUE(agent.ends_with(tag)) << agent;
    EXPECT_TRUE(agent.starts_with("Mozilla/5.0 ")) << agent;
    EXPECT_NE(agent[agent.size() - tag.size() - 1], ' ') << agent;
}

TEST(Restart, StartsTheSameExecutableWithTheSameArgumentsFromAnyThread) {
    const std::string mark = ::testing::TempDir() + "restart-mark";
    std::remove(mark.c_str());
    std::ifstream own{"/proc/self/cmdline"};
    std::stringstream arguments;
    arguments << own.rdbuf();

    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(kRestartMark, mark.c_str(), 1);
        std::vector<std::string> argv;
        for (std::string argument; std::getline(arguments, argument, '\0');) {
            argv.push_back(argument);
        }
        TestContext pages;
        pages.pages["/index.html"] = brotli(
            "<script>addEventListener('load', () => window.ventarol.invoke('restart'))</script>");
        auto context = pages.make({"restart"});
        auto built =
            ApplicationBuilder{gtk::backend(argv)}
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
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream written{mark};
    std::stringstream seen;
    seen << written.rdbuf();
    EXPECT_EQ(seen.str(), arguments.str());
}

}  // namespace
}  // namespace ventarol::shell
