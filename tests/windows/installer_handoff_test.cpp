// The installer hand-off for real under Wine: a driver program hands a package to the system's
// shell and must end with exit code 0 once the installer has started; the installer (a stand-in
// that records how it was started) must find itself written to the temporary folder and see
// exactly the expected command line.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/windows/system_message.hpp"
#include "test_support/windows.hpp"

namespace ventarol::windows_test {
namespace {

constexpr DWORD kHandoffFailed = 3;  // the driver's exit code when hand_off returns
const std::regex kUpdaterFolderName{"Ventarol-1\\.0\\.4-updater-[A-Za-z0-9]{6}"};
const std::string kMsiHeader = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// One run of the driver in a scratch folder of its own, whose name is not ASCII so that every
// path crosses the UTF-8/UTF-16 boundary.
class HandOff {
  public:
    HandOff()
        : saved_tmp_(variable(L"TMP")),
          saved_temp_(variable(L"TEMP")),
          scratch_(L"ventarol-handoff-\u00e7\u00e3o") {
        fs::create_directory(temp());
        set_variable(L"TMP", temp());
        set_variable(L"TEMP", temp());
        set_variable(L"VENTAROL_TEST_RECORD", record());
        set_variable(L"VENTAROL_TEST_RESULT", scratch_.path() / "result.txt");
        set_variable(L"VENTAROL_TEST_BEFORE_EXIT", scratch_.path() / "before-exit.txt");
    }
    HandOff(const HandOff&) = delete;
    HandOff& operator=(const HandOff&) = delete;
    ~HandOff() {
        set_variable(L"TMP", saved_tmp_);
        set_variable(L"TEMP", saved_temp_);
        set_variable(L"VENTAROL_TEST_SYSTEM_ROOT", std::nullopt);
    }

    const fs::path& scratch() const { return scratch_.path(); }
    fs::path temp() const { return scratch_.path() / "temp"; }
    fs::path record() const { return scratch_.path() / "record.txt"; }

    // Runs the driver with `package` and returns its exit code.
    DWORD run_driver(const std::string& package, const char* mode,
                     const std::vector<std::string>& program_arguments) {
        const fs::path package_file = scratch_.path() / "package.bin";
        write_file(package_file, package);
        set_variable(L"VENTAROL_TEST_PACKAGE", package_file);
        ::SetEnvironmentVariableW(L"VENTAROL_TEST_INSTALL_MODE", platform::to_wide(mode).c_str());
        return run(programs_folder() / "handoff_driver.exe", program_arguments);
    }

    bool before_exit_ran() const { return fs::exists(scratch_.path() / "before-exit.txt"); }
    std::string result() const { return read_file(scratch_.path() / "result.txt"); }

    // The one folder the hand-off made in the temporary folder.
    fs::path updater_folder() const {
        std::vector<fs::path> folders;
        for (const auto& entry : fs::directory_iterator(temp())) {
            folders.push_back(entry.path());
        }
        EXPECT_EQ(folders.size(), 1U);
        return folders.empty() ? fs::path{} : folders.front();
    }

    // The stand-in's record: its own path and the parameter text it was given.
    std::pair<fs::path, std::string> recorded() const {
        const auto text = wait_for_file(record());
        EXPECT_TRUE(text) << "the started program left no record";
        if (!text) {
            return {};
        }
        const auto end_of_path = text->find('\n');
        const std::string parameters = text->substr(end_of_path + 1);
        return {fs::path(platform::to_wide(text->substr(0, end_of_path))),
                parameters.substr(0, parameters.find('\n'))};
    }

  private:
    static std::optional<fs::path> variable(const wchar_t* name) {
        std::wstring value(32768, L'\0');
        const DWORD length = ::GetEnvironmentVariableW(name, value.data(), 32768);
        if (length == 0) {
            return std::nullopt;
        }
        value.resize(length);
        return fs::path(value);
    }

    std::optional<fs::path> saved_tmp_;
    std::optional<fs::path> saved_temp_;
    ScratchFolder scratch_;
};

std::string installer_program() {
    return read_file(programs_folder() / "recording_program.exe");
}

TEST(InstallerHandOffUnderWine, SetupProgramStartsWithTheSwitchesAndTheProcessExitsWithZero) {
    struct Case {
        const char* mode;
        std::vector<std::string> program_arguments;
        std::string parameters;
    };
    const Case cases[] = {
        {"passive", {}, "/P /UPDATE /R /ARGS"},
        {"quiet", {"a", "b c"}, R"(/S /UPDATE /R /ARGS a "b c")"},
        {"basicUi", {R"(x"y)", "/k", ""}, R"(/UPDATE /ARGS x\"y "/k" "")"},
        {"passive", {"Jo\xC3\xA3o"}, "/P /UPDATE /R /ARGS Jo\xC3\xA3o"},
    };
    const std::string package = installer_program();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        HandOff hand_off;
        EXPECT_EQ(hand_off.run_driver(package, c.mode, c.program_arguments), 0U)
            << hand_off.result();
        EXPECT_TRUE(hand_off.before_exit_ran());

        const fs::path folder = hand_off.updater_folder();
        EXPECT_TRUE(std::regex_match(folder.filename().string(), kUpdaterFolderName)) << folder;
        const fs::path installer = folder / "Ventarol-1.0.4-installer.exe";
        EXPECT_EQ(read_file(installer), package);

        const auto [started, parameters] = hand_off.recorded();
        EXPECT_TRUE(fs::equivalent(started, installer)) << started;
        EXPECT_EQ(parameters, c.parameters);
    }
}

// msiexec is taken from SYSTEMROOT\System32; a stand-in there records what reached it. The
// root's name is not ASCII, as a user's folder may not be.
TEST(InstallerHandOffUnderWine, WindowsInstallerPackageGoesToMsiexecUnderSystemRoot) {
    struct Case {
        std::vector<std::string> program_arguments;
        std::string launch_arguments;
    };
    const Case cases[] = {
        {{}, R"(LAUNCHAPPARGS="")"},
        {{"a", "b c"}, R"(LAUNCHAPPARGS="a ""b c""")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launch_arguments);
        HandOff hand_off;
        const fs::path system_root = hand_off.scratch() / "root";
        const fs::path msiexec = system_root / "System32" / "msiexec.exe";
        fs::create_directories(msiexec.parent_path());
        fs::copy_file(programs_folder() / "recording_program.exe", msiexec);
        set_variable(L"VENTAROL_TEST_SYSTEM_ROOT", system_root);

        const std::string package = kMsiHeader + "not really an installer";
        EXPECT_EQ(hand_off.run_driver(package, "passive", c.program_arguments), 0U)
            << hand_off.result();

        const fs::path file = hand_off.updater_folder() / "Ventarol-1.0.4-installer.msi";
        EXPECT_EQ(read_file(file), package);
        const auto [started, parameters] = hand_off.recorded();
        EXPECT_TRUE(fs::equivalent(started, msiexec)) << started;
        EXPECT_EQ(parameters, "/i \"" + file.string() +
                                  "\" /passive /promptrestart AUTOLAUNCHAPP=True " +
                                  c.launch_arguments);
    }
}

// Wine's own msiexec starts, refuses the garbage package and ends by itself; the hand-off has
// done its part once it started, so the driver exits with 0 and the file stays for msiexec. With
// SYSTEMROOT as the system sets it, and without SYSTEMROOT, where "msiexec.exe" is searched for
// (Wine's search finds its own msiexec before a file of that name beside the driver, so what
// reaches it is not recorded here).
TEST(InstallerHandOffUnderWine, SystemMsiexecStarts) {
    for (const bool system_root_set : {true, false}) {
        SCOPED_TRACE(system_root_set ? "SYSTEMROOT set" : "SYSTEMROOT not set");
        HandOff hand_off;
        if (!system_root_set) {
            set_variable(L"VENTAROL_TEST_SYSTEM_ROOT", fs::path("-"));
        }
        const std::string package = kMsiHeader + "not really an installer";
        EXPECT_EQ(hand_off.run_driver(package, "quiet", {}), 0U) << hand_off.result();
        EXPECT_EQ(read_file(hand_off.updater_folder() / "Ventarol-1.0.4-installer.msi"), package);
    }
}

// A start that fails answers with the mapped text, deletes the file and keeps the folder; the
// before-exit action has run all the same.
TEST(InstallerHandOffUnderWine, FailedStartDeletesTheFileKeepsTheFolderAndExplains) {
    {
        SCOPED_TRACE("msiexec missing: SYSTEMROOT names a folder that does not exist");
        HandOff hand_off;
        set_variable(L"VENTAROL_TEST_SYSTEM_ROOT", hand_off.scratch() / "no-such-root");
        EXPECT_EQ(hand_off.run_driver(kMsiHeader + "x", "passive", {}), kHandoffFailed);
        EXPECT_TRUE(hand_off.before_exit_ran());
        const fs::path folder = hand_off.updater_folder();
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
        // Windows documents 3 (path not found) for a missing folder; Wine's shell answers 2
        // (file not found). Either way the text is the system's message for the code.
        const std::string text = hand_off.result();
        EXPECT_TRUE(text == platform::system_message(2) + " (os error 2)" ||
                    text == platform::system_message(3) + " (os error 3)")
            << text;
    }
    {
        SCOPED_TRACE("a setup program that is not a program");
        HandOff hand_off;
        EXPECT_EQ(hand_off.run_driver("MZ but nothing more", "passive", {}), kHandoffFailed);
        EXPECT_TRUE(hand_off.before_exit_ran());
        EXPECT_TRUE(fs::is_empty(hand_off.updater_folder()));
        EXPECT_EQ(hand_off.result(), platform::system_message(11) + " (os error 11)");
    }
}

}  // namespace
}  // namespace ventarol::windows_test
