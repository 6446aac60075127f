/*
 * Checks the order of the hand-off's steps, its clean-up and its messages against an in-memory
 * system, so that no installer is started and the test process lives on. Each case sets up a fresh
 * FakeOs, because its records add up, then runs hand_off on a few bytes and reads back events,
 * files, folders, launch arguments and error text. The fake's exit_process returns, so hand_off
 * comes back with an error even after a successful start. Whether before_exit ran is seen in a
 * separate log or, where its place in the order matters, in the fake's own event list.
 */
#include "update/installer.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/launcher.hpp"
#include "platform/os_error.hpp"

namespace ventarol::update {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// An in-memory file system and launcher that records what the hand-off does.
class FakeOs final : public InstallerOs {
  public:
    // Knobs.
    std::size_t existing_folders = 0;  // this many create_dir calls find the name taken
    // In these four error knobs 0 means that the operation succeeds; another value is returned as
    // the operation's error on every call.
    platform::OsError dir_error = 0;
    platform::OsError create_error = 0;
    platform::OsError write_error = 0;
    platform::OsError remove_error = 0;
    // Runs inside launch, so a test can look at the state of things while the hand-off is still
    // waiting for the start.
    std::function<void()> on_launch;
    long launch_result = platform::launch_code::kStarted;
    std::map<std::string, std::string> environment;

    // Record.
    std::vector<std::string> events;
    // Counts refused and failed calls too, unlike the "mkdir" event, which stands for a folder
    // that was really made.
    std::size_t create_dir_calls = 0;
    std::size_t seeds = 0;
    std::set<fs::path> folders;
    std::map<fs::path, Bytes> files;
    fs::path launched_program;
    std::string launched_verb;
    std::string launched_parameters;
    // Stays empty until the hand-off asks to end the process, which keeps "not asked" apart from
    // code 0.
    std::optional<int> exit_code;

    fs::path temp_dir() override { return "/fake/tmp"; }
    std::uint64_t random_seed() override {
        ++seeds;
        return 42;  // the same sequence after every reseed, so collisions repeat
    }
    platform::OsResult<platform::DirCreation> create_dir(const fs::path& path) override {
        // Counting comes first because existing_folders is compared with the number of the current
        // call: with 5, calls one to five find the name taken and the sixth creates the folder.
        ++create_dir_calls;
        if (dir_error != 0) {
            return std::unexpected(dir_error);
        }
        if (create_dir_calls <= existing_folders || folders.contains(path)) {
            return platform::DirCreation::already_exists;
        }
        folders.insert(path);
        events.push_back("mkdir");
        return platform::DirCreation::created;
    }
    platform::OsResult<std::unique_ptr<platform::WritableFile>> create_new_file(
        const fs::path& path) override {
        // A failed creation leaves neither a file entry nor an event, so a later "remove" would be
        // a delete of something the hand-off never made.
        if (create_error != 0) {
            return std::unexpected(create_error);
        }
        // The hand-off has to make the folder before the file, and the file's path has to be new.
        EXPECT_TRUE(folders.contains(path.parent_path()));
        EXPECT_FALSE(files.contains(path));
        // Indexing the map adds an empty entry, so the file exists from its creation on, even if
        // nothing is ever written to it.
        files[path];
        events.push_back("create");
        return std::make_unique<File>(*this, path);
    }
    platform::OsResult<void> remove_file(const fs::path& path) override {
        // The event is recorded before the outcome is known, so it stands for an attempt. With
        // remove_error set, the file stays in the map.
        events.push_back("remove");
        if (remove_error != 0) {
            return std::unexpected(remove_error);
        }
        files.erase(path);
        return {};
    }
    platform::OsResult<void> remove_dir(const fs::path& path) override {
        // The folder has to be empty by now, so the file must be removed before its folder.
        EXPECT_TRUE(std::ranges::none_of(
            files, [&](const auto& file) { return file.first.parent_path() == path; }));
        events.push_back("rmdir");
        folders.erase(path);
        return {};
    }
    std::optional<std::string> environment_variable(const std::string& name) override {
        const auto found = environment.find(name);
        return found == environment.end() ? std::nullopt : std::optional(found->second);
    }
    long launch(std::string_view verb, const fs::path& program,
                const std::string& parameters) override {
        events.push_back("launch");
        if (on_launch) {
            on_launch();
        }
        launched_verb = verb;
        launched_program = program;
        launched_parameters = parameters;
        return launch_result;
    }
    // Returns to the caller, unlike a real exit, so the hand-off runs on to its last error.
    void exit_process(int code) override {
        events.push_back("exit");
        exit_code = code;
    }

  private:
    // Keeps no content of its own: writes go straight into the map of the FakeOs it refers to,
    // which therefore has to outlive it.
    class File final : public platform::WritableFile {
      public:
        File(FakeOs& os, fs::path path) : os_(os), path_(std::move(path)) {}
        platform::OsResult<void> write_all(std::span<const std::uint8_t> bytes) override {
            Bytes& content = os_.files[path_];
            // A failing write leaves part of the data behind.
            const std::size_t kept = os_.write_error != 0 ? bytes.size() / 2 : bytes.size();
            // When the write fails, the five bytes of kSetupProgram leave 5 / 2 = 2 bytes in the
            // file, so there is partial content to clean up.
            content.insert(content.end(), bytes.begin(), bytes.begin() + kept);
            if (os_.write_error != 0) {
                return std::unexpected(os_.write_error);
            }
            return {};
        }
        platform::OsResult<void> close() override { return {}; }

      private:
        FakeOs& os_;
        fs::path path_;
    };
};

const Bytes kSetupProgram{'M', 'Z', 0x90, 0x00, 0x03};
// The first eight bytes are the compound-file signature that marks a package as a Windows
// Installer one; the ninth stands for content after it.
const Bytes kWindowsInstaller{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0x00};

// The callback keeps a reference to `log`, so the log has to outlive the returned update and its
// copies.
AvailableUpdate make_update(std::vector<std::string>& log) {
    AvailableUpdate update;
    update.version = "1.0.4";
    update.installer.app_name = "Ventarol";
    update.installer.before_exit = [&log] { log.push_back("before_exit"); };
    return update;
}

TEST(InstallerHandOff, RefusesPackagesThatAreNeitherKindWithoutWritingAnything) {
    // The empty and the one-byte package check that the hand-off copes with data shorter than a
    // signature, and the last one that M and Z count only in that order.
    const std::vector<Bytes> refused = {
        {},
        {'M'},
        {0x50, 0x4B, 0x03, 0x04, 0x14, 0x00},              // ZIP
        {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A},        // compound-file header cut short
        {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE2},  // last byte wrong
        {'Z', 'M', 0x00},
    };
    for (const Bytes& package : refused) {
        std::vector<std::string> log;
        FakeOs os;
        const base::Error error = hand_off(package, make_update(log), os);
        EXPECT_EQ(error.text, "invalid updater binary format");
        // The number of calls is checked, not the folders, so that even a failed attempt to make
        // one would be noticed.
        EXPECT_EQ(os.create_dir_calls, 0u);
        EXPECT_TRUE(os.files.empty());
        EXPECT_TRUE(log.empty()) << "before-exit must not run";
    }
}

TEST(InstallerHandOff, SetupProgramIsWrittenStartedAndTheProcessEnds) {
    std::vector<std::string> log;
    FakeOs os;
    AvailableUpdate update = make_update(log);
    // Replaces the logging callback so that before_exit appears among the system's events and its
    // place between "create" and "launch" can be checked.
    update.installer.before_exit = [&] { os.events.push_back("before_exit"); };
    update.installer.program_args = {"a", "b c"};

    const base::Error error = hand_off(kSetupProgram, update, os);

    ASSERT_EQ(os.folders.size(), 1u);
    const fs::path folder = *os.folders.begin();
    EXPECT_EQ(folder.parent_path(), "/fake/tmp");
    const std::string name = folder.filename().string();
    ASSERT_EQ(name.size(), std::string("Ventarol-1.0.4-updater-").size() + 6);
    EXPECT_TRUE(name.starts_with("Ventarol-1.0.4-updater-"));
    // The last six characters are picked at random, so only their kind can be checked. The cast is
    // needed because isalnum is undefined for negative char values.
    for (const char c : name.substr(name.size() - 6)) {
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
    }
    const fs::path file = folder / "Ventarol-1.0.4-installer.exe";
    ASSERT_TRUE(os.files.contains(file));
    EXPECT_EQ(os.files.at(file), kSetupProgram);

    EXPECT_EQ(os.launched_verb, "open");
    EXPECT_EQ(os.launched_program, file);
    // The program's own arguments follow /ARGS, and the one with a space is quoted so that it
    // stays a single argument.
    EXPECT_EQ(os.launched_parameters, R"(/P /UPDATE /R /ARGS a "b c")");
    EXPECT_EQ(os.events,
              (std::vector<std::string>{"mkdir", "create", "before_exit", "launch", "exit"}));
    EXPECT_EQ(os.exit_code, 0);
    // This text is reached only because the fake exit returned.
    EXPECT_EQ(error.text, "the process did not end after the installer started");
}

TEST(InstallerHandOff, ParameterTextFollowsTheInstallModeAndRestartFlag) {
    struct Case {
        InstallMode mode;
        bool restart;
        std::string parameters;
    };
    // The mode gives /P, /S or no switch. A wanted restart adds /ARGS, and also /R in the passive
    // and quiet modes; without it both are left out.
    const std::vector<Case> cases = {
        {InstallMode::passive, true, "/P /UPDATE /R /ARGS"},
        {InstallMode::quiet, true, "/S /UPDATE /R /ARGS"},
        {InstallMode::basic_ui, true, "/UPDATE /ARGS"},
        {InstallMode::basic_ui, false, "/UPDATE"},
        {InstallMode::quiet, false, "/S /UPDATE"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        FakeOs os;
        AvailableUpdate update = make_update(log);
        update.installer.config.windows.install_mode = c.mode;
        update.installer.restart_after_install = c.restart;
        (void)hand_off(kSetupProgram, update, os);
        EXPECT_EQ(os.launched_parameters, c.parameters);
    }
}

TEST(InstallerHandOff, WindowsInstallerPackageStartsMsiexec) {
    // With SYSTEMROOT set, msiexec is started by its full path below that folder; without it, by
    // its bare name.
    for (const bool system_root_set : {true, false}) {
        std::vector<std::string> log;
        FakeOs os;
        if (system_root_set) {
            os.environment["SYSTEMROOT"] = R"(C:\Windows)";
        }
        AvailableUpdate update = make_update(log);
        update.installer.config.windows.installer_args = {"EXTRA=1"};

        (void)hand_off(kWindowsInstaller, update, os);

        ASSERT_EQ(os.files.size(), 1u);
        const fs::path file = os.files.begin()->first;
        EXPECT_EQ(file.filename(), "Ventarol-1.0.4-installer.msi");
        EXPECT_EQ(os.launched_program,
                  system_root_set ? R"(C:\Windows\System32\msiexec.exe)" : "msiexec.exe");
        // The configured argument comes after the mode's switches and before the two properties.
        // LAUNCHAPPARGS is empty because the update carries no program arguments.
        EXPECT_EQ(os.launched_parameters,
                  "/i \"" + file.string() +
                      R"(" /passive /promptrestart EXTRA=1 AUTOLAUNCHAPP=True LAUNCHAPPARGS="")");
        EXPECT_EQ(log, std::vector<std::string>{"before_exit"});
        EXPECT_EQ(os.exit_code, 0);
    }
}

TEST(InstallerHandOff, LaunchFailureDeletesTheFileKeepsTheFolderAndExplains) {
    // Codes above 32 mean a successful start, so 32 is the highest failure here. Codes 4 and 12
    // have no text of their own and show the general message with the number in it.
    const std::vector<std::pair<long, std::string>> cases = {
        {0, "the system is out of memory or resources"},
        {2, "The system cannot find the file specified. (os error 2)"},
        {3, "The system cannot find the path specified. (os error 3)"},
        {5, "Access is denied. (os error 5)"},
        {8, "Not enough memory resources are available to process this command. (os error 8)"},
        {11, "An attempt was made to load a program with an incorrect format. (os error 11)"},
        {26, "a sharing violation occurred"},
        {27, "no application is associated with the installer"},
        {31, "no application is associated with the installer"},
        {28, "the DDE transaction failed"},
        {29, "the DDE transaction failed"},
        {30, "the DDE transaction failed"},
        {32, "the specified DLL was not found"},
        {1, "the installer's start could not be confirmed"},
        {4, "ShellExecuteW failed with code 4"},
        {12, "ShellExecuteW failed with code 12"},
    };
    for (const auto& [code, text] : cases) {
        std::vector<std::string> log;
        FakeOs os;
        os.launch_result = code;
        const base::Error error = hand_off(kSetupProgram, make_update(log), os);
        EXPECT_EQ(error.text, text);
        EXPECT_TRUE(os.files.empty()) << code;
        EXPECT_EQ(os.folders.size(), 1u);
        // The callback runs ahead of the start, so it has already run when the start fails.
        EXPECT_EQ(log, std::vector<std::string>{"before_exit"}) << code;
        EXPECT_FALSE(os.exit_code.has_value());
    }
}

TEST(InstallerHandOff, TakenFolderNamesArePickedAgainWithAReseedBeforeTheFourthTry) {
    std::vector<std::string> log;
    FakeOs os;
    os.existing_folders = 5;
    (void)hand_off(kSetupProgram, make_update(log), os);
    EXPECT_EQ(os.create_dir_calls, 6u);
    // One seed is taken at the beginning and one after three taken names. The fifth and sixth
    // tries take no further seed.
    EXPECT_EQ(os.seeds, 2u);
    EXPECT_EQ(os.files.size(), 1u);
}

TEST(InstallerHandOff, GivesUpAfter65536TakenFolderNames) {
    std::vector<std::string> log;
    FakeOs os;
    // Far above the hand-off's own limit, so that the limit ends the search and not a free name.
    os.existing_folders = 1'000'000;
    const base::Error error = hand_off(kSetupProgram, make_update(log), os);
    EXPECT_EQ(error.text, "too many temporary files exist");
    EXPECT_EQ(os.create_dir_calls, 65536u);
    EXPECT_TRUE(log.empty());
}

TEST(InstallerHandOff, FileSystemErrorsNameThePathAndLeaveNoFile) {
    {
        std::vector<std::string> log;
        FakeOs os;
        os.dir_error = EACCES;
        const base::Error error = hand_off(kSetupProgram, make_update(log), os);
        EXPECT_TRUE(error.text.starts_with(platform::os_error_text(EACCES) +
                                           " at path \"/fake/tmp/Ventarol-1.0.4-updater-"))
            << error.text;
        EXPECT_TRUE(log.empty());
    }
    {
        std::vector<std::string> log;
        FakeOs os;
        // A taken file name is reported at once, even though a taken folder name would be tried
        // again.
        os.create_error = EEXIST;
        const base::Error error = hand_off(kSetupProgram, make_update(log), os);
        EXPECT_TRUE(error.text.starts_with(platform::os_error_text(EEXIST) + " at path \""));
        EXPECT_TRUE(error.text.ends_with("/Ventarol-1.0.4-installer.exe\"")) << error.text;
        EXPECT_TRUE(os.events.end() == std::ranges::find(os.events, "remove"))
            << "a file that was not created must not be deleted";
        EXPECT_TRUE(os.folders.empty()) << "no empty folder stays behind";
    }
    {
        std::vector<std::string> log;
        FakeOs os;
        os.write_error = ENOSPC;
        const base::Error error = hand_off(kSetupProgram, make_update(log), os);
        EXPECT_TRUE(error.text.starts_with("No space left on device (os error 28) at path \""))
            << error.text;
        EXPECT_TRUE(os.files.empty());
        EXPECT_TRUE(os.folders.empty());
        EXPECT_TRUE(log.empty());
        // A partly written installer must never be started.
        EXPECT_TRUE(os.launched_program.empty());
    }
}

TEST(InstallerHandOff, AFailedDeleteOfTheInstallerFileIsToldWithTheError) {
    const std::string undeleted =
        "; the installer file could not be deleted: " + platform::os_error_text(EBUSY) +
        " at path \"";
    // Both ways to the deletion are covered: a write that fails, and a complete file whose start
    // fails.
    for (const bool write_fails : {true, false}) {
        std::vector<std::string> log;
        FakeOs os;
        os.remove_error = EBUSY;
        os.write_error = write_fails ? ENOSPC : 0;
        // Matters only in the second round, since a failed write never gets as far as the start.
        os.launch_result = platform::launch_code::kNoAssociation;
        const base::Error error = hand_off(kSetupProgram, make_update(log), os);
        // The original cause has to come first in the message, with the failed deletion added
        // after it.
        const std::string cause = write_fails ? platform::os_error_text(ENOSPC) + " at path \""
                                              : "no application is associated with the installer";
        EXPECT_TRUE(error.text.starts_with(cause)) << error.text;
        EXPECT_NE(error.text.find(undeleted), std::string::npos) << error.text;
        EXPECT_TRUE(error.text.ends_with("Ventarol-1.0.4-installer.exe\"")) << error.text;
        // The file is still there because its deletion failed, which is what the message has to
        // tell the user.
        EXPECT_EQ(os.files.size(), 1u);
    }
}

// The application's hold is asked before anything is written and again before the start, and
// kept while the installer starts: once the application has ended nothing is written or started.
TEST(InstallerHandOff, NothingIsWrittenOrStartedOnceTheApplicationHasEnded) {
    struct Case {
        int running_answers;  // holds given before the application reports its end
        std::vector<std::string> events;
    };
    // With no hold given, nothing happens at all. With one, the file is written and before_exit
    // runs, but the second request is refused and file and folder are removed. With two, the
    // hand-off runs to its end.
    const std::vector<Case> cases = {
        {0, {}},
        {1, {"mkdir", "create", "before_exit", "remove", "rmdir"}},
        {2, {"mkdir", "create", "before_exit", "launch", "exit"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        FakeOs os;
        AvailableUpdate update = make_update(log);
        update.installer.before_exit = [&] { os.events.push_back("before_exit"); };
        int asked = 0;
        // Watches the newest hold without keeping it alive, so only the hand-off's own copy
        // decides whether it has expired.
        std::weak_ptr<void> last_hold;
        update.installer.hold_running = [&]() -> base::Result<std::shared_ptr<void>> {
            // The count before this request is compared: with one running answer, 0 >= 1 gives a
            // hold and 1 >= 1 reports the end.
            if (asked++ >= c.running_answers) {
                return base::fail("the application has ended");
            }
            auto hold = std::make_shared<int>(0);
            last_hold = hold;
            return hold;
        };
        bool held_at_launch = false;
        // A hold that the hand-off had released before the start would already have expired here.
        os.on_launch = [&] { held_at_launch = !last_hold.expired(); };

        const base::Error error = hand_off(kSetupProgram, update, os);

        EXPECT_EQ(os.events, c.events) << c.running_answers;
        EXPECT_TRUE(os.files.empty() || c.running_answers == 2);
        EXPECT_TRUE(os.folders.empty() || c.running_answers == 2) << "no empty folder is left";
        if (c.running_answers < 2) {
            EXPECT_EQ(error.text, "the application has ended");
        } else {
            EXPECT_TRUE(held_at_launch) << "the hold is kept while the installer starts";
        }
    }
}

}  // namespace
}  // namespace ventarol::update
