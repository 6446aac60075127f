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

#include "test_support/environment.hpp"
#include "test_support/wait.hpp"

namespace ventarol::app {
namespace {

using test_support::ScopedVariable;

const LocalContent kLocalContent{"ventarol", "localhost"};
constexpr const char* kSiteHost = "app.ventarol.com.br";

struct Recorder {
    std::vector<std::string> opened;
    NavigationPolicy policy{kLocalContent, kSiteHost,
                            [this](const std::string& url) { opened.push_back(url); }};
};

base::Url parse(const std::string& text) {
    auto url = base::Url::parse(text);
    EXPECT_TRUE(url.has_value()) << text;
    return *url;
}

struct Case {
    const char* input;
    bool allowed;
    const char* opened = nullptr;  // what goes outside; null when nothing does
};

class DecideTest : public ::testing::TestWithParam<Case> {};

TEST_P(DecideTest, AllowsOrHandsOutside) {
    const Case& c = GetParam();
    Recorder r;
    EXPECT_EQ(r.policy.decide(parse(c.input)), c.allowed);
    if (c.opened) {
        EXPECT_EQ(r.opened, std::vector<std::string>{c.opened});
    } else {
        EXPECT_TRUE(r.opened.empty());
    }
    // The answer alone is the same and hands nothing out.
    Recorder quiet;
    EXPECT_EQ(quiet.policy.allows(parse(c.input)), c.allowed);
    EXPECT_TRUE(quiet.opened.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Urls, DecideTest,
    ::testing::Values(
        // The site host, both web schemes, any port, path, query and fragment.
        Case{"https://app.ventarol.com.br:8443/painel/contas?mes=3&ano=2024#saldo", true},
        Case{"https://app.ventarol.com.br/entrar", true}, Case{"http://app.ventarol.com.br/", true},
        // The packaged content's host counts only with the program's own scheme.
        Case{"https://localhost/index.html", false, "https://localhost/index.html"},
        Case{"http://localhost:8080/", false, "http://localhost:8080/"},
        // The parser lowers capitals in the host.
        Case{"https://APP.Ventarol.COM.BR/Entrar", true},
        // A label in front, a label after, a trailing dot: other hosts.
        Case{"https://www.app.ventarol.com.br/", false, "https://www.app.ventarol.com.br/"},
        Case{"https://app.ventarol.com.br.example.org/", false,
             "https://app.ventarol.com.br.example.org/"},
        Case{"https://app.ventarol.com.br./", false, "https://app.ventarol.com.br./"},
        Case{"http://localhost.example.org/", false, "http://localhost.example.org/"},
        Case{"https://ventarol.com.br/", false, "https://ventarol.com.br/"},
        Case{"http://127.0.0.1/", false, "http://127.0.0.1/"},
        // What goes outside is the whole serialised URL, query and fragment included.
        Case{"https://Example.ORG:443/a b?q=1&r=x y#frag ment", false,
             "https://example.org/a%20b?q=1&r=x%20y#frag%20ment"},
        Case{"https://bücher.example/", false, "https://xn--bcher-kva.example/"},
        // A special URL written without slashes still gets its host.
        Case{"https:example.org/x", false, "https://example.org/x"},
        // Other schemes are left to the engine whatever they name.
        Case{"mailto:contato@example.org", true}, Case{"tel:+5511999990000", true},
        Case{"about:blank", true}, Case{"data:text/html,<p>oi</p>", true},
        Case{"blob:https://example.org/5f1c2a", true}, Case{"file:///etc/passwd", true},
        Case{"javascript:window.open('https://example.org')", true},
        Case{"ventarol://localhost/index.html", true}, Case{"ftp://example.org/f", true}));

TEST(NavigationPolicyTest, OpensOncePerAttemptAndRemembersNothing) {
    Recorder r;
    const auto url = parse("https://example.org/a?b#c");
    EXPECT_FALSE(r.policy.decide(url));
    EXPECT_FALSE(r.policy.decide(url));
    EXPECT_EQ(r.opened,
              (std::vector<std::string>{"https://example.org/a?b#c", "https://example.org/a?b#c"}));
}

TEST(NavigationPolicyTest, WebUrlsWithoutHostNeverParse) {
    // An http(s) URL without a host cannot be built, so the shell allows such a target
    // without asking the policy; the policy's "no host" branch is unreachable from it.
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
        NavigationPolicy policy{kLocalContent, kSiteHost};
        EXPECT_FALSE(policy.decide(parse(input)));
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

TEST(OpenOutsideTest, MissingOpenerIsIgnoredAndTheNavigationStillRefused) {
    TempDir empty;
    ScopedVariable path("PATH", empty.path().string());
    NavigationPolicy policy{kLocalContent, kSiteHost};
    EXPECT_FALSE(policy.decide(parse("https://example.org/")));
}

}  // namespace
}  // namespace ventarol::app
