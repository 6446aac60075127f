#include "app/navigation_policy.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shell/web_decision.hpp"
#include "test_support/environment.hpp"
#include "test_support/wait.hpp"

namespace ventarol::app {
namespace {

using shell::WebAnswer;
using shell::WebSignal;
using test_support::ScopedVariable;

constexpr const char* kSiteHost = "app.ventarol.com.br";

base::Url parse(const std::string& text) {
    auto url = base::Url::parse(text);
    EXPECT_TRUE(url.has_value()) << text;
    return *url;
}

// The decision's answers with the program's own rule: for a navigation of some frame (no act of
// the user behind it), for the web process's report that it stopped the top frame's request, and
// for a window the page opens on the user's click (which names where an address leaves to: the
// browser or the desktop's handler).
struct Case {
    const char* input;
    WebAnswer navigation;
    WebAnswer stopped;
    WebAnswer window_on_click;
};

TEST(NavigationPolicyTest, TheProgramsRuleDecidesEveryAddress) {
    using enum WebAnswer;
    const std::vector<Case> cases = {
        // The site host, both web schemes, any port, path, query and fragment.
        {"https://app.ventarol.com.br:8443/painel/contas?mes=3&ano=2024#saldo", follow, ignore,
         open_new_window},
        {"https://app.ventarol.com.br/entrar", follow, ignore, open_new_window},
        {"http://app.ventarol.com.br/", follow, ignore, open_new_window},
        // The parser lowers capitals in the host.
        {"https://APP.Ventarol.COM.BR/Entrar", follow, ignore, open_new_window},
        // The packaged pages, under the program's own scheme and host only.
        {"ventarol://localhost/index.html", follow, ignore, open_new_window},
        {"ventarol://outro/index.html", guard_top_frame, ignore, ignore},
        {"https://localhost/index.html", guard_top_frame, hand_out_to_browser, hand_out_to_browser},
        {"http://localhost:8080/", guard_top_frame, hand_out_to_browser, hand_out_to_browser},
        // A label in front, a label after, a trailing dot: other hosts.
        {"https://www.app.ventarol.com.br/", guard_top_frame, hand_out_to_browser,
         hand_out_to_browser},
        {"https://app.ventarol.com.br.example.org/", guard_top_frame, hand_out_to_browser,
         hand_out_to_browser},
        {"https://app.ventarol.com.br./", guard_top_frame, hand_out_to_browser,
         hand_out_to_browser},
        {"https://ventarol.com.br/", guard_top_frame, hand_out_to_browser, hand_out_to_browser},
        {"http://127.0.0.1/", guard_top_frame, hand_out_to_browser, hand_out_to_browser},
        {"https://bücher.example/", guard_top_frame, hand_out_to_browser, hand_out_to_browser},
        // A special URL written without slashes still gets its host.
        {"https:example.org/x", guard_top_frame, hand_out_to_browser, hand_out_to_browser},
        // Blobs count by the origin that made them.
        {"blob:https://app.ventarol.com.br/5f1c2a", follow, ignore, open_new_window},
        {"blob:https://example.org/5f1c2a", guard_top_frame, ignore, ignore},
        // What subframes may show but the top frame may not.
        {"about:blank", guard_top_frame, ignore, open_new_window},
        {"data:text/html,<p>oi</p>", guard_top_frame, ignore, ignore},
        {"javascript:window.open('https://example.org')", guard_top_frame, ignore, ignore},
        // Desktop handlers and unknown schemes need an act of the user; file: never opens.
        {"mailto:contato@example.org", ignore, ignore, hand_out_to_desktop},
        {"tel:+5511999990000", ignore, ignore, hand_out_to_desktop},
        {"ftp://example.org/f", ignore, ignore, ask_then_hand_out},
        {"file:///etc/passwd", ignore, ignore, ignore},
    };
    const shell::WebRules rules{.top_frame = top_frame_rule(kSiteHost), .downloads_from = {}};
    for (const auto& [input, navigation, stopped, window_on_click] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(
            shell::decide({.address = input, .signal = WebSignal::navigation, .page = {}}, rules)
                .answer,
            navigation);
        EXPECT_EQ(shell::decide(
                      {.address = input, .signal = WebSignal::top_frame_stopped, .page = {}}, rules)
                      .answer,
                  stopped);
        EXPECT_EQ(shell::decide({.address = input,
                                 .signal = WebSignal::create,
                                 .user_gesture = true,
                                 .user_input = true,
                                 .page = {}},
                                rules)
                      .answer,
                  window_on_click);
    }
}

TEST(NavigationPolicyTest, HandsOutTheWholeAddressEachTime) {
    std::vector<std::string> opened;
    const auto hand_out = hand_out_refused([&](const std::string& url) { opened.push_back(url); });
    hand_out(parse("https://Example.ORG:443/a b?q=1&r=x y#frag ment"));
    hand_out(parse("https://Example.ORG:443/a b?q=1&r=x y#frag ment"));
    // What goes outside is the whole serialised URL, query and fragment included.
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://example.org/a%20b?q=1&r=x%20y#frag%20ment",
                                        "https://example.org/a%20b?q=1&r=x%20y#frag%20ment"}));
}

TEST(NavigationPolicyTest, WebUrlsWithoutHostNeverParse) {
    // An http(s) URL without a host cannot be built, so no rule is asked about one.
    for (const char* text : {"https:", "https://", "http:///", "https://:443/"}) {
        EXPECT_FALSE(base::Url::parse(text).has_value()) << text;
    }
}

// ---- The real opener, with a recording stand-in for xdg-open first in PATH ----

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "navXXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

bool wait_for(const std::function<bool()>& done) {
    return test_support::wait_until(done, std::chrono::seconds(20), std::chrono::milliseconds(10));
}

// A zombie keeps its /proc entry until its parent reaps it.
bool process_gone(const std::string& pid) {
    return !std::filesystem::exists(std::filesystem::path("/proc") / pid);
}

TEST(OpenOutsideTest, HandsTheWholeUrlToXdgOpenAsOneArgumentAndReapsIt) {
    TempDir dir;
    const auto record = dir.path() / "record";
    const auto script = dir.path() / "xdg-open";
    {
        // Writes its pid, its argument count, then each argument NUL-terminated; the rename
        // makes the record appear whole.
        std::ofstream out(script);
        out << "#!/bin/sh\n"
            << "{ echo $$; echo $#; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > '"
            << record.string() << ".tmp'\n"
            << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
    }
    ::chmod(script.c_str(), 0755);

    // Quotes, blanks, shell metacharacters and a fragment all arrive as one argument.
    const std::string input = "https://example.org/a b?q='x'&r=$(id);y#frag \"z\"";
    const std::string expected = "https://example.org/a%20b?q=%27x%27&r=$(id);y#frag%20%22z%22";
    {
        ScopedVariable path("PATH", dir.path().string() + ":/usr/bin:/bin");
        hand_out_refused()(parse(input));
    }

    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(record); }));
    std::ifstream in(record, std::ios::binary);
    std::string pid;
    std::string count;
    std::getline(in, pid);
    std::getline(in, count);
    std::string argument;
    std::getline(in, argument, '\0');
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, expected);

    EXPECT_TRUE(wait_for([&] { return process_gone(pid); })) << "xdg-open " << pid << " not reaped";
}

}  // namespace
}  // namespace ventarol::app
