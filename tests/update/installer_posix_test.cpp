// The hand-off on the real operating-system layer, each case in a child process because a
// successful hand-off ends the process that runs it.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "test_support/wait.hpp"
#include "update/installer.hpp"

namespace ventarol::update {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened reads as an empty string, so a missing record shows up as a failed
// comparison with the expected text.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// function returns. The children below leave through _exit, which flushes no open C++ stream.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The system's operations, except that the written setup program, which this system cannot
// run (an "MZ" file is no program here), is replaced at launch by `stand_in`; the program the
// hand-off asked for is recorded in `asked`.
class StandInOs final : public InstallerOs {
  public:
    StandInOs(fs::path stand_in, fs::path asked)
        : stand_in_(std::move(stand_in)), asked_(std::move(asked)) {}
    fs::path temp_dir() override { return os_.temp_dir(); }
    std::uint64_t random_seed() override { return os_.random_seed(); }
    platform::OsResult<platform::DirCreation> create_dir(const fs::path& path) override {
        return os_.create_dir(path);
    }
    platform::OsResult<std::unique_ptr<platform::WritableFile>> create_new_file(
        const fs::path& path) override {
        return os_.create_new_file(path);
    }
    platform::OsResult<void> remove_file(const fs::path& path) override {
        return os_.remove_file(path);
    }
    platform::OsResult<void> remove_dir(const fs::path& path) override {
        return os_.remove_dir(path);
    }
    std::optional<std::string> environment_variable(const std::string& name) override {
        return os_.environment_variable(name);
    }
    long launch(std::string_view verb, const fs::path& program,
                const std::string& parameters) override {
        write_text(asked_, program.string());
        return os_.launch(verb, stand_in_, parameters);
    }
    // Really ends the calling process, so a hand-off on this class belongs inside a child.
    void exit_process(int code) override { os_.exit_process(code); }

  private:
    SystemInstallerOs os_;
    fs::path stand_in_;
    fs::path asked_;
};

// Each test gets its own folder. The test's records go directly into dir_, while the hand-off
// writes into tmp_ below it, so made_folder can count what the hand-off left.
class InstallerPosixTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "installer-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        tmp_ = dir_ / "tmp";
        fs::create_directory(tmp_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static AvailableUpdate update() {
        AvailableUpdate u;
        u.version = "1.0.4";
        u.installer.app_name = "Ventarol";
        return u;
    }

    // Runs `body` in a child with TMPDIR set to tmp_; returns the child's exit status.
    template <class Body>
    int in_child(Body body) {
        // The child works on a copy of the parent's memory, so a body can report back only through
        // files and its exit status. Status 90 means that the body returned without ending the
        // process itself.
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("TMPDIR", tmp_.c_str(), 1);
            body();
            ::_exit(90);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit status; -1 cannot be confused with one, since
        // those run from 0 to 255.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The one folder the hand-off made in tmp_.
    fs::path made_folder() {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(tmp_)) {
            entries.push_back(entry.path());
        }
        // A fatal ASSERT cannot be used in a function that returns a value, so with no entry the
        // caller goes on with an empty path.
        EXPECT_EQ(entries.size(), 1u);
        return entries.empty() ? fs::path{} : entries.front();
    }

    void expect_folder_name(const fs::path& folder) {
        const std::string name = folder.filename().string();
        EXPECT_TRUE(name.starts_with("Ventarol-1.0.4-updater-")) << name;
        EXPECT_EQ(name.size(), std::string("Ventarol-1.0.4-updater-").size() + 6) << name;
    }

    fs::path dir_;
    fs::path tmp_;
};

TEST_F(InstallerPosixTest, StartedInstallerEndsTheProcessWithCodeZero) {
    const fs::path args = dir_ / "args.txt";
    const fs::path asked = dir_ / "asked.txt";
    const fs::path stand_in = dir_ / "stand-in.sh";
    // The script prints each argument in brackets on its own line, into a partial file that it
    // renames when complete. The waiting test therefore never sees args.txt half written.
    write_text(stand_in, "#!/bin/sh\n{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > " +
                             (dir_ / "partial").string() + " && mv " + (dir_ / "partial").string() +
                             " " + args.string() + "\n");
    fs::permissions(stand_in, fs::perms::owner_all);
    const Bytes package{'M', 'Z', 'p', 'a', 'c', 'k'};

    const fs::path before_exit = dir_ / "before-exit.txt";
    const int status = in_child([&] {
        AvailableUpdate u = update();
        // Leaves a file behind because a variable set here would change only in the child.
        u.installer.before_exit = [&] { write_text(before_exit, "ran"); };
        StandInOs os(stand_in, asked);
        (void)hand_off(package, u, os);
        ::_exit(91);  // reached only when the hand-off returned
    });

    // Zero shows that exit_process ended the child, as a hand-off that returns leads to 91.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(before_exit), "ran");
    const fs::path folder = made_folder();
    expect_folder_name(folder);
    const fs::path file = folder / "Ventarol-1.0.4-installer.exe";
    EXPECT_EQ(read_file(asked), file.string());
    EXPECT_EQ(read_file(file), std::string("MZpack"));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    ASSERT_TRUE(
        test_support::wait_until([&] { return fs::exists(args); }, std::chrono::seconds(50)));
    EXPECT_EQ(read_file(args), "[/P]\n[/UPDATE]\n[/R]\n[/ARGS]\n");
}

// An "MZ" file is not a program this system can start: the launcher reports a bad format.
TEST_F(InstallerPosixTest, SetupProgramThatCannotStartIsDeletedAndExplained) {
    const fs::path text = dir_ / "error.txt";
    const int status = in_child([&] {
        const Bytes package{'M', 'Z', 0x90, 0x00};
        write_text(text, hand_off(package, update()).text);
        ::_exit(0);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(text),
              "An attempt was made to load a program with an incorrect format. (os error 11)");
    const fs::path folder = made_folder();
    expect_folder_name(folder);
    // After a failed start only the file is deleted and the folder stays, unlike after the failed
    // write below.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(InstallerPosixTest, FailedWriteDeletesThePartialFileAndItsFolder) {
    const fs::path text = dir_ / "error.txt";
    const int status = in_child([&] {
        // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored the write fails with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        const Bytes package(64 * 1024, 'Z');
        Bytes setup = package;
        // The package now begins with M and Z, so it passes as a setup program and the hand-off
        // gets as far as writing it.
        setup[0] = 'M';
        std::string error;
        {
            // Only the soft limit is lowered, so the child can lift it again below. The package
            // has 65536 bytes and the file may hold 4096, so the write breaks off partway.
            const rlimit limit{4096, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            error = hand_off(setup, update()).text;
            const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &none);
        }
        write_text(text, error);
        ::_exit(0);
    });
    EXPECT_EQ(status, 0);
    const std::string error = read_file(text);
    const std::string prefix = "File too large (os error 27) at path \"" + tmp_.string() + "/";
    const std::string suffix = "/Ventarol-1.0.4-installer.exe\"";
    EXPECT_TRUE(error.starts_with(prefix) && error.ends_with(suffix)) << error;
    // The folder is gone by now, so its name is taken from the message, as the part between prefix
    // and suffix.
    expect_folder_name(error.substr(prefix.size(), error.size() - prefix.size() - suffix.size()));
    EXPECT_TRUE(fs::is_empty(tmp_));
}

}  // namespace
}  // namespace ventarol::update
