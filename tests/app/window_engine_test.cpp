// The real program on a real display (run in the test sandbox on a 1920x1080 virtual
// display): its main window as the user sees it, and how it ends.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/brazilian_locale.hpp"
#include "test_support/wait.hpp"
#include "test_support/x11_close.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using ventarol::test_support::wait_until;

std::string run(const std::string& command) {
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe{::popen(command.c_str(), "r"), ::pclose};
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        out += buffer;
    }
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry geometry(const std::string& window) {
    Geometry g;
    const auto text = run("xdotool getwindowgeometry --shell " + window);
    std::sscanf(text.c_str(), "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &g.x, &g.y, &g.width,
                &g.height);
    return g;
}

std::string pixel(const std::string& window, int x, int y) {
    return run("import -window " + window + " -crop 1x1+" + std::to_string(x) + "+" +
               std::to_string(y) + " +repage -format '%[pixel:p{0,0}]' info:");
}

class Program {
  public:
    // Arguments are passed to show that they change nothing. `locale`: the LANG and LC_ALL it
    // runs under, when not this process's.
    explicit Program(const char* locale = nullptr) {
        char* argv[] = {const_cast<char*>(VENTAROL_PROGRAM), const_cast<char*>("--ignored"),
                        const_cast<char*>("https://example.com/"), nullptr};
        std::vector<std::string> variables;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view text{*variable};
            if (locale == nullptr || (!text.starts_with("LANG=") && !text.starts_with("LC_"))) {
                variables.emplace_back(text);
            }
        }
        if (locale != nullptr) {
            variables.push_back(std::string{"LANG="} + locale);
            variables.push_back(std::string{"LC_ALL="} + locale);
        }
        std::vector<char*> envp;
        for (auto& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, VENTAROL_PROGRAM, nullptr, nullptr, argv, envp.data()), 0);
    }
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The visible window titled "Ventarol", once it is there.
    std::optional<std::string> window() const {
        std::string id;
        if (!wait_until(
                [&] {
                    id = run("xdotool search --onlyvisible --name '^Ventarol$' 2>/dev/null");
                    return !id.empty();
                },
                30s, 50ms)) {
            return std::nullopt;
        }
        return id.substr(0, id.find('\n'));
    }

    // The exit status once the process has ended within `limit`.
    std::optional<int> wait_exit(std::chrono::milliseconds limit) {
        int status = 0;
        if (!wait_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit, 50ms)) {
            return std::nullopt;
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    pid_t pid_ = -1;
};

TEST(MainWindow, OpensCentredAtItsSizeOnTheDarkBackgroundAndEndsTheProgramWhenClosed) {
    Program program;
    const auto window = program.window();
    ASSERT_TRUE(window.has_value());
    // The earliest frame we can catch already has the background colour.
    EXPECT_EQ(pixel(*window, 2, 2), "srgb(4,13,32)");

    EXPECT_EQ(run("xdotool getwindowname " + *window), "Ventarol");
    EXPECT_NE(run("xprop -id " + *window + " _NET_WM_ICON").find("Icon ("), std::string::npos);
    const auto shown = geometry(*window);
    EXPECT_EQ(shown.width, 1280);
    EXPECT_EQ(shown.height, 800);
    EXPECT_EQ(shown.x, (1920 - 1280) / 2);
    EXPECT_EQ(shown.y, (1080 - 800) / 2);

    // The background fills the window corner to corner (polled: the start page may still draw).
    const auto background = [&] {
        return pixel(*window, 5, 5) == "srgb(4,13,32)" &&
               pixel(*window, 1275, 795) == "srgb(4,13,32)";
    };
    wait_until(background, 10s, 100ms);
    EXPECT_EQ(pixel(*window, 5, 5), "srgb(4,13,32)");
    EXPECT_EQ(pixel(*window, 1275, 795), "srgb(4,13,32)");

    // Made smaller than it may be, the window stops at its minimum size.
    run("xdotool windowsize " + *window + " 100 100");
    wait_until(
        [&] {
            const auto now = geometry(*window);
            return now.width == 380 && now.height == 600;
        },
        10s, 50ms);
    const auto shrunk = geometry(*window);
    EXPECT_EQ(shrunk.width, 380);
    EXPECT_EQ(shrunk.height, 600);

    ASSERT_TRUE(request_close(*window));
    EXPECT_EQ(program.wait_exit(15s), std::optional<int>{0});

    // Web data went to the folder named after the identifier, none after the executable.
    const std::string data_home = std::getenv("XDG_DATA_HOME");
    EXPECT_TRUE(std::filesystem::is_directory(data_home + "/br.com.ventarol.app.desktop"));
    EXPECT_FALSE(std::filesystem::exists(data_home + "/ventarol"));
}

// A Brazilian desktop writes numbers with a decimal comma; the window's first frame is dark there
// too, not the theme's light grey.
TEST(MainWindow, FirstFrameIsDarkUnderABrazilianLocale) {
    ASSERT_TRUE(ventarol::test_support::have_brazilian_locale());
    Program program{ventarol::test_support::kBrazilianLocale};
    const auto window = program.window();
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(pixel(*window, 2, 2), "srgb(4,13,32)");
    EXPECT_EQ(pixel(*window, 640, 400), "srgb(4,13,32)");
}

TEST(MainWindow, TwoStartsGiveTwoIndependentWindows) {
    Program first;
    ASSERT_TRUE(first.window().has_value());
    Program second;
    std::string ids;
    wait_until(
        [&] {
            ids = run("xdotool search --onlyvisible --name '^Ventarol$'");
            return std::count(ids.begin(), ids.end(), '\n') >= 1;
        },
        30s, 50ms);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), '\n'), 1) << ids;
    ASSERT_TRUE(request_close(ids.substr(0, ids.find('\n'))));
    // One window closed ends one program; the other keeps running.
    const auto first_status = first.wait_exit(10s);
    const auto second_status = second.wait_exit(1s);
    EXPECT_NE(first_status.has_value(), second_status.has_value());
}

}  // namespace
