/*
 * Starts scripts and programs through launch and checks the number it returns: above 32 means
 * started, and the launch_code values say why a start failed. The fixture keeps the scripts in a
 * temporary folder of its own. A started program is not a child of the test, so the test learns
 * what it did from a file the program writes. The mapping of errno values and the judgement of a
 * spawn report are checked separately with made-up values, without starting anything.
 */
#include "platform/launcher.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/posix/spawn_report.hpp"

namespace ventarol::platform {
namespace {

namespace fs = std::filesystem;

class LauncherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "launcher-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write_file(const std::string& name, const std::string& content, fs::perms perms) {
        const fs::path path = dir_ / name;
        // The temporary stream is closed at the end of this statement. That must come before any
        // launch, because a file still open for writing cannot be executed, and before the
        // permissions, which may take away the right to write.
        std::ofstream(path, std::ios::binary) << content;
        fs::permissions(path, perms);
        return path;
    }

    // Waits for a file the started program writes, without a time assertion: the test's own
    // timeout bounds it.
    static std::string wait_for(const fs::path& path) {
        while (!fs::exists(path)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::string content;
        for (;;) {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            content = text.str();
            // The last line the script prints marks the content as complete; anything shorter is
            // read again from the start.
            if (content.ends_with("END\n")) {
                return content;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    fs::path dir_;
};

TEST_F(LauncherTest, StartsTheProgramWithTheSplitArgumentsAndLeavesNoChild) {
    const fs::path out = dir_ / "args.txt";
    // The script puts each argument in brackets on a line of its own, so that empty arguments and
    // inner spaces show. It writes to tmp.txt and renames that, so args.txt never appears half
    // written.
    const fs::path script = write_file(
        "installer.sh",
        "#!/bin/sh\n{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; echo END; } > " +
            (dir_ / "tmp.txt").string() + " && mv " + (dir_ / "tmp.txt").string() + " " +
            out.string() + "\n",
        fs::perms::owner_all);

    // The quotes group and vanish: "b c" is one argument, "" is an empty one, and \" inside quotes
    // leaves a plain quote, giving x"y.
    const long code = launch("open", script, R"(/P /UPDATE /R /ARGS a "b c" "" "x\"y")");

    EXPECT_GT(code, 32);
    EXPECT_EQ(wait_for(out), "[/P]\n[/UPDATE]\n[/R]\n[/ARGS]\n[a]\n[b c]\n[]\n[x\"y]\nEND\n");
    // The intermediate child has been reaped and the program is not our child.
    errno = 0;
    // A result of 0 would mean a child that is still running; -1 with ECHILD means there is none
    // at all.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(LauncherTest, FindsAProgramNamedWithoutAFolderInPath) {
    EXPECT_GT(launch("open", "true", ""), 32);
}

TEST_F(LauncherTest, FailuresMapToTheWindowsCodes) {
    const fs::path plain = write_file("plain.txt", "text", fs::perms::owner_read);
    const fs::path setup = write_file("setup.exe", "MZ\x90\x00\x03", fs::perms::owner_all);
    const fs::path broken_interpreter =
        write_file("broken.sh", "#!/nonexistent/interpreter\n", fs::perms::owner_all);
    const fs::path busy = dir_ / "busy.sh";

    struct Case {
        std::string verb;
        fs::path program;
        long code;
    };
    const std::vector<Case> cases = {
        {"open", dir_ / "missing.exe", launch_code::kFileNotFound},
        {"open", dir_ / "no-such-dir" / "missing.exe", launch_code::kPathNotFound},
        {"open", plain / "below-a-file.exe", launch_code::kPathNotFound},
        {"open", "msiexec.exe", launch_code::kFileNotFound},
        {"open", R"(C:\Windows\System32\msiexec.exe)", launch_code::kFileNotFound},
        {"open", plain, launch_code::kAccessDenied},
        {"open", dir_, launch_code::kAccessDenied},
        {"open", setup, launch_code::kBadFormat},
        {"open", broken_interpreter, launch_code::kDllNotFound},
        {"runas", setup, launch_code::kNoAssociation},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(launch(c.verb, c.program, "/P"), c.code) << c.program;
    }

    // A program still open for writing cannot be started.
    const int fd = ::open(busy.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0700);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "#!/bin/sh\n", 10), 10);
    EXPECT_EQ(launch("open", busy, ""), launch_code::kSharingViolation);
    ::close(fd);
}

TEST(LauncherErrorCodes, ErrnoValuesWithoutAFileToProbe) {
    const std::vector<std::pair<int, long>> cases = {
        {EPERM, launch_code::kAccessDenied},    {ENOMEM, launch_code::kOutOfMemory},
        {E2BIG, launch_code::kOutOfMemory},     {ELIBBAD, launch_code::kBadFormat},
        {ELOOP, launch_code::kPathNotFound},    {ENAMETOOLONG, launch_code::kPathNotFound},
        {EAGAIN, launch_code::kOutOfResources}, {EIO, launch_code::kOutOfResources},
    };
    for (const auto& [error, code] : cases) {
        EXPECT_EQ(launch_code_for(error, "/x"), code) << error;
    }
}

// What the launcher makes of the intermediate child's status and of the report pipe: started
// only when both say so.
TEST(SpawnJudgement, StartedOnlyWhenThePipeEndedCleanAndTheIntermediateChildExitedZero) {
    using posix::SpawnOutcome;
    // These are raw wait statuses: the exit code sits in the second byte, so 127 << 8 is 32512,
    // while a terminating signal sits in the low bits.
    const int exited_0 = 0;           // W_EXITCODE(0, 0)
    const int exited_127 = 127 << 8;  // W_EXITCODE(127, 0)
    const int killed = SIGKILL;       // terminated by a signal
    struct Case {
        posix::SpawnReport report;
        SpawnOutcome outcome;
        OsError error;
    };
    // The report holds reaped, wait_status, read_result and the error read. A whole int from the
    // pipe means failure even if the child exited 0. An empty pipe means started only together
    // with a reaped child and exit 0; a partial read of 2 bytes or a failed read of -1 confirms
    // nothing.
    const std::vector<Case> cases = {
        {{true, exited_0, 0, 0}, SpawnOutcome::started, 0},
        {{true, exited_127, sizeof(int), ENOENT}, SpawnOutcome::failed, ENOENT},
        {{true, exited_0, sizeof(int), EACCES}, SpawnOutcome::failed, EACCES},
        {{true, exited_127, 0, 0}, SpawnOutcome::unconfirmed, 0},
        {{true, killed, 0, 0}, SpawnOutcome::unconfirmed, 0},
        {{false, 0, 0, 0}, SpawnOutcome::unconfirmed, 0},
        {{true, exited_0, 2, 0}, SpawnOutcome::unconfirmed, 0},
        {{true, exited_0, -1, 0}, SpawnOutcome::unconfirmed, 0},
    };
    for (const Case& c : cases) {
        const auto judged = posix::judge_spawn(c.report);
        EXPECT_EQ(judged.outcome, c.outcome)
            << c.report.reaped << " " << c.report.wait_status << " " << c.report.read_result;
        if (c.outcome == SpawnOutcome::failed) {
            EXPECT_EQ(judged.error, c.error);
        }
    }
    // Checks the handmade statuses against the system's own macros, since the rows above rest on
    // that layout.
    EXPECT_TRUE(WIFSIGNALED(killed) && WIFEXITED(exited_127) && WEXITSTATUS(exited_127) == 127);
}

}  // namespace
}  // namespace ventarol::platform
