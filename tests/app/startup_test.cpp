/*
 * Runs start() with replaceable pieces and checks both its normal return and its fatal endings. On
 * the good path the context is built on its own thread, the backend receives the setup hook, and
 * the loop's status becomes the result of start(). Fatal paths end the whole process, so they run
 * in a forked child whose output comes back through pipes and whose exit status comes from
 * waitpid. Each failure case starts from the working pieces and replaces what it needs to break,
 * which ties the message to that one step.
 */
#include "app/startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>

#include "platform/fatal.hpp"
#include "shell/application.hpp"
#include "shell/page_scripts.hpp"

namespace ventarol::app {
namespace {

// Runs the setup hook with a bare handle, as a backend does once its loop is ready.
class HookRunner final : public shell::Application {
  public:
    HookRunner(shell::SetupHook hook, int status) : hook_(std::move(hook)), status_(status) {}
    int run() override {
        // A failing hook ends the process inside this call, so the status below is returned only
        // after a successful setup.
        shell::run_setup_hook(hook_, shell::AppHandle{nullptr});
        return status_;
    }

  private:
    shell::SetupHook hook_;
    int status_;
};

// Filled through references held by the pieces, so it has to outlive the start() call that uses
// them.
struct Probe {
    std::string thread_name;
    std::size_t stack_size = 0;
    bool backend_ran = false;
};

// Pieces around the real context builder, recording where it ran; `status` is the loop's.
StartupPieces pieces(Probe& probe, int status = 0) {
    // Updater validation, content, page scripts and context building are the real functions; the
    // backend, command handler and setup hook are small substitutes.
    return StartupPieces{
        .backend = [&probe, status](shell::ApplicationParts parts)
            -> base::Result<std::unique_ptr<shell::Application>> {
            probe.backend_ran = true;
            return std::make_unique<HookRunner>(std::move(parts.setup), status);
        },
        .updater_init = validate_updater_settings,
        .command_handler = [](shell::CommandCall&) { return false; },
        .setup = [](shell::AppHandle) -> base::Result<void> { return {}; },
        .make_content = settings::PackagedContent::make,
        .page_scripts = shell::page_scripts,
        .build_context =
            [&probe](settings::PackagedContent content, std::vector<std::string> scripts) {
                // Linux limits a thread name to 16 bytes with its terminating NUL, so the 11
                // characters of "ctx-builder" fit.
                std::array<char, 16> name{};
                pthread_getname_np(pthread_self(), name.data(), name.size());
                probe.thread_name = name.data();
                pthread_attr_t attr;
                // Fills attr with the attributes of the running thread, so the size read next is
                // the one actually in force and not a default. The attribute object must be
                // destroyed afterwards.
                pthread_getattr_np(pthread_self(), &attr);
                pthread_attr_getstacksize(&attr, &probe.stack_size);
                pthread_attr_destroy(&attr);
                return settings::build_context(std::move(content), std::move(scripts));
            },
    };
}

TEST(Startup, BuildsTheContextOnANamedThreadWith8MiBAndReturnsTheLoopStatus) {
    Probe probe;
    // A status of 5 can be told apart from the default 0, so the result must have travelled
    // through HookRunner::run().
    EXPECT_EQ(start(pieces(probe, 5)), 5);
    EXPECT_EQ(probe.thread_name, "ctx-builder");
    EXPECT_EQ(probe.stack_size, 8u * 1024 * 1024);
    EXPECT_TRUE(probe.backend_ran);
}

struct ChildOutcome {
    int status = 0;
    std::string out, err;
};

std::string read_all(int fd) {
    std::string text;
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    // read() gives 0 once every write end of the pipe is closed, and a negative value on error;
    // both end the loop.
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return text;
}

// Runs start() in a child process; the child writes "ran" to its standard output if start()
// ever returns.
ChildOutcome run_in_child(const std::function<StartupPieces(Probe&)>& make) {
    int out[2], err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    // The child sends both standard streams into the pipes. It leaves with _exit so that it does
    // not run the exit handlers inherited from the test process, and status 0 marks a start() that
    // returned.
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // This probe lives in the child's own memory, so the parent cannot read it and judges by
        // output and status alone.
        Probe probe;
        start(make(probe));
        ::write(STDOUT_FILENO, "ran", 3);
        ::_exit(0);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent has closed its own write ends by now. Were one still open, read_all would wait
    // forever for the end of input.
    ChildOutcome outcome;
    outcome.out = read_all(out[0]);
    outcome.err = read_all(err[0]);
    ::close(out[0]);
    ::close(err[0]);
    ::waitpid(child, &outcome.status, 0);
    return outcome;
}

// An empty thread means that the thread name in the message is not checked; text is the message
// expected after the "failed:" line.
struct FatalCase {
    std::string name;
    std::function<StartupPieces(Probe&)> make;
    std::string thread;
    std::string text;
};

TEST(Startup, FailuresEndTheProcessAtOnceWithTheirText) {
    const std::vector<FatalCase> cases = {
        {"updater endpoint over http",
         [](Probe& probe) {
             auto p = pieces(probe);
             p.build_context = [](settings::PackagedContent content,
                                  std::vector<std::string> scripts) {
                 // The real settings are built first and then only the endpoint list is replaced,
                 // so the updater check meets otherwise valid settings. at() throws if there is no
                 // updater entry to change.
                 auto context = settings::build_context(std::move(content), std::move(scripts));
                 context.settings.components.at("updater")["endpoints"] =
                     nlohmann::ordered_json::array({"http://app.ventarol.com.br/latest.json"});
                 return context;
             };
             // A backend that ran would mean the application (and a window) came up.
             p.backend =
                 [](shell::ApplicationParts) -> base::Result<std::unique_ptr<shell::Application>> {
                 ::write(STDOUT_FILENO, "backend", 7);
                 return base::fail("unexpected");
             };
             return p;
         },
         "",
         "erro ao abrir o Ventarol: The configured updater endpoint must use a secure "
         "protocol like `https`."},
        {"engine runtime cannot be created",
         [](Probe& probe) {
             auto p = pieces(probe);
             p.backend =
                 [](shell::ApplicationParts) -> base::Result<std::unique_ptr<shell::Application>> {
                 return base::fail("no display");
             };
             return p;
         },
         "", "erro ao abrir o Ventarol: no display"},
        {"setup hook error",
         [](Probe& probe) {
             auto p = pieces(probe);
             p.setup = [](shell::AppHandle) -> base::Result<void> {
                 // The quotes and the line feed must reach standard error unescaped, since the
                 // expected text holds the same characters.
                 return base::fail("window \"main\"\nfailed");
             };
             return p;
         },
         "", "Failed to setup app: error encountered during setup hook: window \"main\"\nfailed"},
        {"check inside the context builder",
         [](Probe& probe) {
             auto p = pieces(probe);
             // The return type is spelled out because the body has no return statement from which
             // the needed type could be deduced.
             p.build_context = [](settings::PackagedContent,
                                  std::vector<std::string>) -> settings::ApplicationContext {
                 platform::fatal("a check failed");
             };
             return p;
         },
         "ctx-builder", "a check failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = run_in_child(c.make);
        // Death by a signal would not count as exiting, so an abort fails here even if the message
        // is right.
        ASSERT_TRUE(WIFEXITED(outcome.status));
        EXPECT_NE(WEXITSTATUS(outcome.status), 0);
        // Empty output rules out both "ran" from a start() that returned and "backend" from the
        // updater case.
        EXPECT_EQ(outcome.out, "");
        // The message must be the last thing written. For the missing display, the output ends
        // with "' failed:", a line feed, "erro ao abrir o Ventarol: no display" and one more line
        // feed.
        ASSERT_TRUE(outcome.err.ends_with("' failed:\n" + c.text + "\n")) << outcome.err;
        if (!c.thread.empty()) {
            EXPECT_TRUE(outcome.err.starts_with("thread '" + c.thread + "'")) << outcome.err;
        }
    }
}

}  // namespace
}  // namespace ventarol::app
