// The Win32 platform layer under Wine.

#include <gtest/gtest.h>
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/environment.hpp"
#include "platform/executable.hpp"
#include "platform/fatal.hpp"
#include "platform/files.hpp"
#include "platform/launcher.hpp"
#include "platform/os_error.hpp"
#include "platform/process_exit.hpp"
#include "platform/process_wait.hpp"
#include "platform/random.hpp"
#include "platform/reserved_memory.hpp"
#include "platform/thread.hpp"
#include "platform/windows/system_message.hpp"
#include "platform/windows/thread_name.hpp"
#include "platform/windows_arguments.hpp"
#include "settings/window_icon.hpp"
#include "test_support/windows.hpp"

namespace ventarol::windows_test {
namespace {

// The accented letters are written as byte escapes, so the UTF-8 value does not depend on the
// charset the compiler assumes for the source. The space inside matters too: it makes the string
// an argument that has to be quoted.
const std::string kNonAscii = "Jo\xC3\xA3o \xC3\xA7";  // "João ç"

// Wine words its messages in its own way ("File not found." where Windows says "The system
// cannot find the file specified."), so only their shape and their distinctness are checked.
TEST(WindowsOsError, SystemMessageThenTheCode) {
    std::vector<std::string> messages;
    for (const int code : {2, 3, 5, 80}) {
        const std::string text = platform::os_error_text(code);
        const std::string suffix = " (os error " + std::to_string(code) + ")";
        const std::string message = platform::system_message(static_cast<unsigned long>(code));
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
        EXPECT_EQ(text, message + suffix);
        messages.push_back(message);
    }
    // adjacent_find compares neighbours only, so equal messages must first be sorted next to each
    // other.
    std::ranges::sort(messages);
    EXPECT_EQ(std::ranges::adjacent_find(messages), messages.end());
    // Bit 29 (0x20000000) marks application-defined codes, for which the system has no message, so
    // this reaches the fallback text. 0x2000ABCD is 536870912 + 43981 = 536914893.
    EXPECT_EQ(platform::os_error_text(0x2000ABCD), "Unknown error 536914893 (os error 536914893)");
}

TEST(WindowsFiles, TempFolderFollowsTmpWithoutItsTrailingSeparator) {
    const ScratchFolder scratch(platform::to_wide("ventarol-temp-" + kNonAscii));
    std::wstring saved(32768, L'\0');
    // The call returns the length without the terminator, or 0 when TMP is not set; an empty saved
    // value therefore makes the restore below remove the variable.
    saved.resize(::GetEnvironmentVariableW(L"TMP", saved.data(), 32768));
    ::SetEnvironmentVariableW(L"TMP", (scratch.path().native() + L"\\").c_str());
    // Has to run between the two changes of TMP: it is the only call here that should see the
    // scratch folder.
    const fs::path temp = platform::temp_dir();
    ::SetEnvironmentVariableW(L"TMP", saved.empty() ? nullptr : saved.c_str());
    // Paths compare element by element and a trailing separator adds an empty last element, so a
    // separator left on the end would fail here.
    EXPECT_EQ(temp, scratch.path());
}

TEST(WindowsFiles, FolderAndExclusiveFileCreationWithFullWrites) {
    const ScratchFolder scratch(platform::to_wide("ventarol-files-" + kNonAscii));
    const fs::path folder = scratch.path() / platform::to_wide(kNonAscii);
    EXPECT_EQ(platform::create_dir(folder), platform::DirCreation::created);
    EXPECT_EQ(platform::create_dir(folder), platform::DirCreation::already_exists);
    // Windows documents ERROR_PATH_NOT_FOUND (3) for a missing parent; Wine agrees.
    EXPECT_EQ(platform::create_dir(scratch.path() / "missing" / "child"),
              std::unexpected(ERROR_PATH_NOT_FOUND));

    // More than one piece would hold in small writes, with every byte value.
    std::vector<std::uint8_t> bytes(3 * 1024 * 1024 + 7);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // As 7 is odd, each run of 256 indexes holds every byte value once, and i / 256 shifts the
        // next run by one: index 0 gives 0, index 256 gives 1792 + 1, which is 1 as a byte. A
        // piece written twice or out of place would thus show.
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    const fs::path file = folder / "installer.exe";
    auto created = platform::create_new_file(file);
    ASSERT_TRUE(created);
    EXPECT_TRUE((*created)->write_all(bytes));
    // Closed explicitly so that its result is checked, and before the file is read back and
    // removed.
    EXPECT_TRUE((*created)->close());
    const std::string written = read_file(file);
    // The size test comes first to keep memcmp within both buffers. A plain EXPECT_TRUE also
    // avoids printing megabytes of binary when the contents differ.
    EXPECT_TRUE(written.size() == bytes.size() &&
                std::memcmp(written.data(), bytes.data(), bytes.size()) == 0);

    EXPECT_EQ(platform::create_new_file(file).error(), static_cast<int>(ERROR_FILE_EXISTS));
    EXPECT_EQ(read_file(file).size(), bytes.size());  // the existing file is untouched
    EXPECT_TRUE(platform::remove_file(file));
    EXPECT_FALSE(fs::exists(file));
    // Removing a file that is already gone is reported as an error, not taken as success.
    EXPECT_EQ(platform::remove_file(file), std::unexpected(ERROR_FILE_NOT_FOUND));
}

TEST(WindowsEnvironment, ValuesCrossAsUtf8AndNamesIgnoreCase) {
    ::SetEnvironmentVariableW(L"VENTAROL_TEST_VALUE", platform::to_wide(kNonAscii).c_str());
    // Set in capitals and asked for in small letters, since Windows ignores case in variable
    // names.
    EXPECT_EQ(platform::environment_variable("ventarol_test_value"), kNonAscii);
    const std::string long_value(5000, 'x');  // beyond the first buffer
    ::SetEnvironmentVariableW(L"VENTAROL_TEST_VALUE", platform::to_wide(long_value).c_str());
    EXPECT_EQ(platform::environment_variable("VENTAROL_TEST_VALUE"), long_value);
    ::SetEnvironmentVariableW(L"VENTAROL_TEST_VALUE", L"");
    // A variable set to nothing must stay distinct from one that is not set: an empty string here,
    // nullopt after the removal below.
    EXPECT_EQ(platform::environment_variable("VENTAROL_TEST_VALUE"), "");
    ::SetEnvironmentVariableW(L"VENTAROL_TEST_VALUE", nullptr);
    EXPECT_EQ(platform::environment_variable("VENTAROL_TEST_VALUE"), std::nullopt);
}

TEST(WindowsExecutable, PathOfThisProgram) {
    const auto path = platform::executable_path();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename(), "windows_platform_test.exe");
    // equivalent() asks whether both paths lead to the same file, so a different spelling of the
    // folder does not matter.
    EXPECT_TRUE(fs::equivalent(*path, programs_folder() / "windows_platform_test.exe"));
}

// What the quoting gives back through both splitters: ours and the system's.
TEST(WindowsArgumentQuoting, SurvivesTheWindowsSplit) {
    const std::vector<std::string> arguments = {
        "",        "plain",     "two words",
        R"(a"b)",  R"(trail\)", R"(a\ b\)",
        R"(\\")",  "tab\there", "https://h.example/p?q=1&r=\"s\"#f",
        kNonAscii,
    };
    // The system's splitter treats the first word as the program name, under simpler rules, so a
    // dummy one leads the line. Our splitter takes the parameters only, hence the substr that
    // drops it again.
    std::string line = "program";
    for (const std::string& argument : arguments) {
        line += ' ' + platform::quote_windows_argument(argument);
    }
    EXPECT_EQ(platform::split_windows_arguments(line.substr(std::strlen("program "))), arguments);

    int count = 0;
    // The array and its strings are one block, freed by the single LocalFree below, so the texts
    // are copied out before that.
    wchar_t** split = ::CommandLineToArgvW(platform::to_wide(line).c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::string> by_system;
    for (int i = 1; i < count; ++i) {
        by_system.push_back(platform::to_utf8(split[i]));
    }
    ::LocalFree(split);
    EXPECT_EQ(by_system, arguments);
    EXPECT_EQ(platform::quote_windows_argument("plain"), "plain");
}

TEST(WindowsLauncher, StartsThroughTheShellOrAnswersItsCode) {
    const ScratchFolder scratch(L"ventarol-launch");
    const fs::path record = scratch.path() / "record.txt";
    ::SetEnvironmentVariableW(L"VENTAROL_TEST_RECORD", record.c_str());
    // Follows the ShellExecute convention: a value above 32 means started, anything lower is an
    // error code.
    EXPECT_GT(platform::launch("open", programs_folder() / "recording_program.exe",
                               R"(/A "b c" )" + kNonAscii),
              32);
    // launch() does not report the program's end, so the record is waited for. The program renames
    // it into place when complete, so it is never seen half written.
    const auto recorded = wait_for_file(record);
    ASSERT_TRUE(recorded);
    // The first line of the record is the program's own path, which is not checked. The leading
    // newline in the expected text proves that nothing stands before the parameters.
    EXPECT_TRUE(recorded->ends_with("\n/A \"b c\" " + kNonAscii + "\n")) << *recorded;

    EXPECT_EQ(platform::launch("open", scratch.path() / "missing.exe", ""),
              platform::launch_code::kFileNotFound);
    const fs::path unknown = scratch.path() / "package.ventarol-no-such-type";
    // The file has to exist, so that the launch fails for its unknown type and not for a missing
    // file.
    write_file(unknown, "x");
    EXPECT_EQ(platform::launch("open", unknown, ""), platform::launch_code::kNoAssociation);
}

// The program runs to its end with the arguments as a list, and its exit code comes back: the
// recording program ends with 0 when it wrote its record and 2 when it has nowhere to write it.
TEST(WindowsProcessWait, RunsToTheEndWithItsArgumentsWhole) {
    const ScratchFolder scratch(L"ventarol-run-and-wait");
    const fs::path record = scratch.path() / "record.txt";
    const fs::path program = programs_folder() / "recording_program.exe";
    ::SetEnvironmentVariableW(L"VENTAROL_TEST_RECORD", record.c_str());
    const auto ended = platform::run_and_wait(program, {"install", "b c", "", kNonAscii});
    ASSERT_TRUE(ended);
    // The outer parentheses keep the comma within the braces from splitting the macro's arguments.
    EXPECT_EQ(*ended, (platform::ProgramEnd{platform::ProgramEnd::How::exited, 0}));
    // Written before the program ended: no waiting for it.
    const std::string recorded = read_file(record);
    // Only what needs quotes gets them: "install" stays bare, while the empty argument and those
    // with a space are quoted.
    EXPECT_TRUE(recorded.ends_with("\ninstall \"b c\" \"\" \"" + kNonAscii + "\"\n")) << recorded;

    ::SetEnvironmentVariableW(L"VENTAROL_TEST_RECORD", nullptr);
    EXPECT_EQ(platform::run_and_wait(program, {}),
              (platform::ProgramEnd{platform::ProgramEnd::How::exited, 2}));
    EXPECT_EQ(platform::run_and_wait(scratch.path() / "missing.exe", {}),
              std::unexpected(ERROR_FILE_NOT_FOUND));
}

TEST(WindowsMemory, ReservedRangeCommittedFromItsStart) {
    auto memory = platform::ReservedMemory::reserve(64 * 1024 * 1024);
    ASSERT_TRUE(memory);
    EXPECT_GE(memory->reserved(), 64U * 1024 * 1024);
    // Reserving takes address space only; nothing may be used until it is committed.
    EXPECT_EQ(memory->committed(), 0U);
    ASSERT_TRUE(memory->commit(10));
    // Memory is committed in whole pages, so only a lower bound can be checked for 10 bytes.
    EXPECT_GE(memory->committed(), 10U);
    const std::uint8_t* const base = memory->data();
    ASSERT_TRUE(memory->commit(5 * 1024 * 1024));
    EXPECT_EQ(memory->data(), base);  // used pages never move
    // Writes to every byte asked for, as a page left uncommitted would fault here.
    std::memset(memory->data(), 0xAB, 5 * 1024 * 1024);
    EXPECT_EQ(memory->data()[5 * 1024 * 1024 - 1], 0xAB);
    EXPECT_FALSE(memory->commit(memory->reserved() + 1));
}

TEST(WindowsThread, RunsTheJobOnANamedThreadWithTheStackAsked) {
    std::string name;
    bool deep_stack_used = false;
    // The job fills locals by reference that are read right after the call, so run_on_thread must
    // not return before the job has ended.
    const auto ran = platform::run_on_thread("ventarol-start", 8 * 1024 * 1024, [&] {
        name = platform::current_thread_name();
        // Far beyond the 1 MiB that Windows gives a thread by default.
        std::array<volatile char, 6 * 1024 * 1024> frame;
        // Touching both ends through volatile keeps the compiler from dropping the array; its 6
        // MiB fit the 8 MiB asked for.
        frame[0] = 1;
        frame[frame.size() - 1] = 1;
        deep_stack_used = frame[0] + frame[frame.size() - 1] == 2;
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(deep_stack_used);
    EXPECT_EQ(name, "ventarol-start");
}

TEST(WindowsRandom, SeedsDiffer) {
    EXPECT_NE(platform::random_seed(), platform::random_seed());
}

// This test program carries no icon resource.
TEST(WindowsIcon, NoIconResourceGivesNoDefaultIcon) {
    EXPECT_EQ(settings::load_default_window_icon(*platform::make_program_icon_source()),
              std::nullopt);
}

// googletest runs suites whose name ends in DeathTest before the others, so keep that suffix.
TEST(WindowsProcessEndDeathTest, ExitAndFatalEndAtOnce) {
    // EXPECT_EXIT runs the call in a child process and matches its standard error against the last
    // argument; the empty pattern accepts any output.
    EXPECT_EXIT(platform::exit_process(7), testing::ExitedWithCode(7), "");
    EXPECT_EXIT(platform::fatal("erro ao abrir o Ventarol: x"), testing::ExitedWithCode(101),
                "failed:\nerro ao abrir o Ventarol: x");
}

}  // namespace
}  // namespace ventarol::windows_test
