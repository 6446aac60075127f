#include "platform/process_wait.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace ventarol::platform {
namespace {

struct Case {
    std::string what;
    std::string program;
    std::vector<std::string> arguments;
    std::optional<ProgramEnd> end;  // none: the start fails
    OsError error = 0;
};

TEST(RunAndWait, ReportsHowTheProgramEndedOrWhyItDidNotStart) {
    using How = ProgramEnd::How;
    const std::vector<Case> cases{
        {"success", "/bin/sh", {"-c", "exit 0"}, ProgramEnd{How::exited, 0}},
        {"an exit status", "/bin/sh", {"-c", "exit 100"}, ProgramEnd{How::exited, 100}},
        {"a signal", "/bin/sh", {"-c", "kill -KILL $$"}, ProgramEnd{How::signalled, SIGKILL}},
        // Each argument arrives whole: no shell splits or expands it.
        {"arguments as a list",
         "/bin/sh",
         {"-c", R"(test "$#" = 2 && test "$1" = "a b" && test "$2" = '$HOME;*')", "sh", "a b",
          "$HOME;*"},
         ProgramEnd{How::exited, 0}},
        // Standard input is the null device: a read ends at once instead of waiting.
        {"no input", "/bin/sh", {"-c", "read line; exit $?"}, ProgramEnd{How::exited, 1}},
        {"missing program", "/nonexistent/pkexec", {}, std::nullopt, ENOENT},
        // The name alone is not looked up in PATH.
        {"no search in PATH", "sh", {"-c", "exit 0"}, std::nullopt, ENOENT},
    };
    for (const auto& c : cases) {
        const auto ended = run_and_wait(c.program, c.arguments);
        if (c.end) {
            ASSERT_TRUE(ended.has_value()) << c.what << ": error " << ended.error();
            EXPECT_EQ(*ended, *c.end) << c.what;
        } else {
            ASSERT_FALSE(ended.has_value()) << c.what;
            EXPECT_EQ(ended.error(), c.error) << c.what;
        }
    }
}

// A started program is waited for later, and its output can be sent to the null device.
TEST(StartProgram, IsWaitedForLaterWithItsOutputDiscarded) {
    auto started = start_program(
        "/bin/sh", {"-c", "[ /proc/self/fd/1 -ef /dev/null ] && [ /proc/self/fd/2 -ef /dev/null ]"},
        ProgramOutput::discarded);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ((*started)->wait(), (ProgramEnd{ProgramEnd::How::exited, 0}));

    EXPECT_EQ(start_program("/nonexistent/bwrap", {}).error(), ENOENT);
}

// One that is never asked is still waited for when it goes: no child is left behind.
TEST(StartProgram, OneNeverAskedIsWaitedForWhenItGoes) {
    {
        auto started = start_program("/bin/sh", {"-c", "exit 3"});
        ASSERT_TRUE(started.has_value());
    }
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace ventarol::platform
