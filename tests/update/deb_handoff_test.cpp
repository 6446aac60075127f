// The Debian-package hand-off on the system's file operations in a temporary folder of the
// test's own; only the privilege prompt is a stand-in, which sees what the package manager
// would see and ends as each case says.

#include "update/deb_handoff.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ventarol::update {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using How = platform::ProgramEnd::How;

Bytes bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Gives the permission bits without the file type, or 0 where the path cannot be examined, which
// no mode expected here equals.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A file that cannot be opened reads as empty text.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the prompt was asked and what it found on disk when it ran.
struct PromptCall {
    fs::path program;
    std::vector<std::string> arguments;
    // Read while the prompt runs, since the package is gone once install_deb returns.
    std::string package_read;
    mode_t package_mode = 0;
    mode_t folder_mode = 0;
    // The fixture's flag at the moment of the call, which shows whether before_exit had already
    // run.
    bool cleaned_up_before = false;
};

// File work goes to the real system, so that names, modes and removal can be checked on disk. The
// temporary folder, the environment and the program run are replaced, and launching or ending the
// process counts as a test failure.
class StandInPromptOs final : public PackageManagerOs {
  public:
    // The flag is held by reference, so run_and_wait sees a change made after construction; the
    // bool must outlive this object.
    StandInPromptOs(fs::path temp, platform::OsResult<platform::ProgramEnd> outcome,
                    const bool& cleaned_up)
        : temp_(std::move(temp)), outcome_(outcome), cleaned_up_(cleaned_up) {}

    fs::path temp_dir() override { return temp_; }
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
    // Reports each variable as unset, so the environment of the machine running the test has no
    // influence here.
    std::optional<std::string> environment_variable(const std::string&) override {
        return std::nullopt;
    }
    // The package road waits for a result through run_and_wait, so neither this nor exit_process
    // may be reached.
    long launch(std::string_view, const fs::path&, const std::string&) override {
        ADD_FAILURE() << "a Debian package must not be launched";
        return 0;
    }
    void exit_process(int) override { ADD_FAILURE() << "the process must not end"; }
    platform::OsResult<void> share_for_reading(const fs::path& folder,
                                               const fs::path& file) override {
        return os_.share_for_reading(folder, file);
    }
    platform::OsResult<void> remove_dir(const fs::path& path) override {
        return os_.remove_dir(path);
    }
    // Starts nothing. It records the request and the state of the disk first, then returns the
    // prepared outcome; afterwards the folder would no longer be there to look at.
    platform::OsResult<platform::ProgramEnd> run_and_wait(
        const fs::path& program, const std::vector<std::string>& arguments) override {
        PromptCall call{program, arguments, {}, 0, 0, cleaned_up_};
        if (!arguments.empty()) {
            // The package is the last argument with or without the downgrade option.
            const fs::path package = arguments.back();
            call.package_read = read_file(package);
            call.package_mode = mode_of(package);
            call.folder_mode = mode_of(package.parent_path());
        }
        calls.push_back(std::move(call));
        return outcome_;
    }

    std::vector<PromptCall> calls;

  private:
    SystemPackageManagerOs os_;
    fs::path temp_;
    platform::OsResult<platform::ProgramEnd> outcome_;
    const bool& cleaned_up_;
};

class DebHandOffTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X in place, so it needs a writable string, which then holds
        // the real path.
        std::string pattern = (fs::temp_directory_path() / "deb-handoff-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        temp_ = pattern;
    }
    void TearDown() override { fs::remove_all(temp_); }

    // The callback captures the fixture, so it must not run after the test object is gone. App
    // name and version reappear in the file and folder names checked below.
    AvailableUpdate update() {
        AvailableUpdate u;
        u.version = "1.0.4";
        u.installer.app_name = "Ventarol";
        u.installer.before_exit = [this] { cleaned_up_ = true; };
        return u;
    }

    bool temp_is_empty() const { return fs::is_empty(temp_); }

    fs::path temp_;
    bool cleaned_up_ = false;
};

// An archive signature, one 60-byte member header and its 4-byte content, 2.0 with a newline. That
// is enough to be recognised, and nothing here installs it.
const Bytes kPackage =
    bytes("!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n");

// The signature takes 8 bytes and the name field 16, so 24 bytes decide. The third row has exactly
// these and passes; the fourth is one blank short and fails. After the name, only blanks or one
// slash with blanks may fill the field.
TEST(DebPackage, IsRecognisedByTheArchiveSignatureAndItsFirstMember) {
    const std::vector<std::pair<std::string_view, bool>> cases{
        {"!<arch>\ndebian-binary   1700000000", true},
        {"!<arch>\ndebian-binary/  1700000000", true},  // GNU ar's name ending
        {"!<arch>\ndebian-binary   ", true},
        {"!<arch>\ndebian-binary  ", false},  // name field cut short
        {"!<arch>\ncontrol.tar.xz  ", false},
        {"!<arch>\ndebian-binaryx  ", false},
        {"!<arch>\ndebian-binary/x ", false},
        {"!<arch>\r\ndebian-binary   ", false},
        {"MZ\x90\x00", false},
        {"", false},
    };
    for (const auto& [head, deb] : cases) {
        EXPECT_EQ(is_deb_package(bytes(head)), deb) << head;
    }
}

TEST_F(DebHandOffTest, InstallsThroughThePromptAndLeavesNothingBehindWhateverTheOutcome) {
    struct Case {
        std::string what;
        platform::OsResult<platform::ProgramEnd> outcome;
        std::optional<std::string> error;  // none: installed
    };
    // Statuses 126 and 127 belong to pkexec itself; another nonzero status, such as 100, is put
    // down to apt-get. In the last row the prompt never starts, yet the same cleanup is expected.
    const std::vector<Case> cases{
        {"installed", platform::ProgramEnd{How::exited, 0}, std::nullopt},
        {"prompt dismissed", platform::ProgramEnd{How::exited, 126},
         "the installation was cancelled at the privilege prompt (pkexec exit status 126)"},
        {"not authorized", platform::ProgramEnd{How::exited, 127},
         "the installation was not authorized (pkexec exit status 127)"},
        {"apt-get failed", platform::ProgramEnd{How::exited, 100},
         "the package installation failed (apt-get exit status 100)"},
        {"apt-get killed", platform::ProgramEnd{How::signalled, SIGKILL},
         "the package installation was ended by signal 9"},
        {"no pkexec", std::unexpected(ENOENT),
         "the privilege prompt could not be started: No such file or directory (os error 2) at "
         "path \"/usr/bin/pkexec\""},
    };
    for (const auto& c : cases) {
        // Without this reset, true left from the previous row would hide a callback that did not
        // run.
        cleaned_up_ = false;
        StandInPromptOs os(temp_, c.outcome, cleaned_up_);
        const auto installed = install_deb(kPackage, update(), os);

        if (c.error) {
            ASSERT_FALSE(installed.has_value()) << c.what;
            EXPECT_EQ(installed.error().text, *c.error) << c.what;
        } else {
            EXPECT_TRUE(installed.has_value()) << c.what << ": " << installed.error().text;
        }
        EXPECT_TRUE(temp_is_empty()) << c.what;
        ASSERT_EQ(os.calls.size(), 1u) << c.what;
        const PromptCall& call = os.calls.front();
        EXPECT_EQ(call.program, "/usr/bin/pkexec") << c.what;
        EXPECT_TRUE(call.cleaned_up_before) << c.what;

        // apt-get by its fixed path, then one file: the package as written, readable by the
        // package manager's own user in a folder others may enter but not list or change.
        ASSERT_EQ(call.arguments.size(), 5u) << c.what;
        EXPECT_EQ(call.arguments[0], "/usr/bin/apt-get");
        EXPECT_EQ(call.arguments[1], "install");
        // This option answers apt-get's questions in advance, and the next one makes it stop
        // rather than remove an installed package.
        EXPECT_EQ(call.arguments[2], "--yes");
        EXPECT_EQ(call.arguments[3], "--no-remove");
        const fs::path file = call.arguments[4];
        EXPECT_EQ(file.filename(), "Ventarol-1.0.4.deb");
        const std::string folder = file.parent_path().filename().string();
        EXPECT_EQ(file.parent_path().parent_path(), temp_);
        EXPECT_TRUE(folder.starts_with("Ventarol-1.0.4-updater-")) << folder;
        // The prefix has 23 characters and the ending six, so the folder name must come to 29.
        EXPECT_EQ(folder.size(), std::string("Ventarol-1.0.4-updater-").size() + 6) << folder;
        EXPECT_EQ(call.package_read, std::string(kPackage.begin(), kPackage.end()));
        EXPECT_EQ(call.package_mode, 0644u);
        EXPECT_EQ(call.folder_mode, 0711u);
    }
}

// Counting the option catches a doubled one as well as a missing one. The package must stay last,
// with the option in front of it.
TEST_F(DebHandOffTest, AllowsAnOlderVersionOnlyWhereTheSettingsDo) {
    for (const bool allowed : {false, true}) {
        StandInPromptOs os(temp_, platform::ProgramEnd{How::exited, 0}, cleaned_up_);
        AvailableUpdate u = update();
        u.installer.config.allow_downgrades = allowed;
        ASSERT_TRUE(install_deb(kPackage, u, os).has_value());
        ASSERT_EQ(os.calls.size(), 1u);
        const auto& arguments = os.calls.front().arguments;
        EXPECT_EQ(std::ranges::count(arguments, "--allow-downgrades"), allowed ? 1 : 0);
        EXPECT_TRUE(arguments.back().ends_with("/Ventarol-1.0.4.deb"));
    }
}

// The parent folder is missing, so the updater's folder cannot be created. That failure has to
// come before before_exit and before the prompt, leaving the application as it was.
TEST_F(DebHandOffTest, AFolderThatCannotBeMadeStartsNothing) {
    StandInPromptOs os(temp_ / "missing", platform::ProgramEnd{How::exited, 0}, cleaned_up_);
    const auto installed = install_deb(kPackage, update(), os);
    ASSERT_FALSE(installed.has_value());
    // The path that follows holds the variable folder ending, so only the start is compared.
    EXPECT_TRUE(
        installed.error().text.starts_with("No such file or directory (os error 2) at path"))
        << installed.error().text;
    EXPECT_TRUE(os.calls.empty());
    EXPECT_FALSE(cleaned_up_);
}

}  // namespace
}  // namespace ventarol::update
