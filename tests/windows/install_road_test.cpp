// The whole install road of `instalar_atualizacao` under Wine, in the test sandbox: the driver
// runs the real dispatcher against the local TLS site (trusted through the system's certificate
// store, which Wine fills from the system's CA bundle), and the verified package, a stand-in
// installer that records how it was started, must be written under the Windows temporary path
// and started with the program's switches; the driver must end with exit code 0. A tampered
// package must leave nothing written and nothing started.
//
// Given by tests/windows/install_road.sh: VENTAROL_TEST_SITE (the site's https address),
// VENTAROL_TEST_PUBKEY (the throwaway update key) and VENTAROL_TEST_ACCESS_LOG (nginx's log).

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/windows.hpp"

namespace ventarol::windows_test {
namespace {

constexpr DWORD kCallAnswered = 3;  // the driver's exit code when the call was answered
const std::regex kUpdaterFolderName{"Ventarol-1\\.0\\.4-updater-[A-Za-z0-9]{6}"};

std::wstring variable(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), 32768);
    value.resize(length < 32768 ? length : 0);
    return value;
}

// One run of the driver with TMP and TEMP (the Windows temporary path) in a scratch folder.
class InstallRoad : public ::testing::Test {
  protected:
    InstallRoad() : scratch_(L"ventarol-install-road") {
        fs::create_directory(temp());
        set_variable(L"TMP", temp());
        set_variable(L"TEMP", temp());
        set_variable(L"VENTAROL_TEST_RECORD", record());
        set_variable(L"VENTAROL_TEST_RESULT", scratch_.path() / "result.txt");
    }

    fs::path temp() const { return scratch_.path() / "temp"; }
    fs::path record() const { return scratch_.path() / "record.txt"; }

    DWORD install_from(const std::string& manifest_path) {
        const std::string endpoint =
            platform::to_utf8(variable(L"VENTAROL_TEST_SITE")) + manifest_path;
        ::SetEnvironmentVariableW(L"VENTAROL_TEST_ENDPOINT", platform::to_wide(endpoint).c_str());
        return run(programs_folder() / "install_road_driver.exe", {});
    }

    std::string answer() const { return read_file(scratch_.path() / "result.txt"); }

    std::vector<fs::path> temp_entries() const {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(temp())) {
            entries.push_back(entry.path());
        }
        return entries;
    }

    // nginx's log lines for `path`: method, URI, status, host, user agent (tab-separated).
    static std::vector<std::string> requests_of(const std::string& path) {
        std::istringstream log(read_file(variable(L"VENTAROL_TEST_ACCESS_LOG")));
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);) {
            if (line.starts_with("GET\t" + path + "\t")) {
                lines.push_back(line);
            }
        }
        return lines;
    }

  private:
    ScratchFolder scratch_;
};

TEST_F(InstallRoad, VerifiedPackageIsWrittenToTheTempPathStartedWithTheSwitchesAndTheProgramEnds) {
    ASSERT_EQ(install_from("/desktop/latest.json"), 0U) << answer();

    // Manifest and package over TLS, asked with the updater's own User-Agent and no Cache-Control.
    const std::string host = "\tapp.ventarol.com.br\tventarol-updater/1.0.3\t-";
    EXPECT_EQ(requests_of("/desktop/latest.json"),
              std::vector<std::string>{"GET\t/desktop/latest.json\t200" + host});
    EXPECT_EQ(requests_of("/desktop/Ventarol-1.0.4-setup.exe"),
              std::vector<std::string>{"GET\t/desktop/Ventarol-1.0.4-setup.exe\t200" + host});

    const auto entries = temp_entries();
    ASSERT_EQ(entries.size(), 1U);
    const fs::path folder = entries.front();
    EXPECT_TRUE(std::regex_match(platform::to_utf8(folder.filename().native()), kUpdaterFolderName))
        << folder.filename();
    const fs::path installer = folder / "Ventarol-1.0.4-installer.exe";
    EXPECT_EQ(read_file(installer), read_file(programs_folder() / "recording_program.exe"));

    const auto text = wait_for_file(record());
    ASSERT_TRUE(text) << "the installer was not started";
    const auto end_of_path = text->find('\n');
    EXPECT_TRUE(
        fs::equivalent(fs::path(platform::to_wide(text->substr(0, end_of_path))), installer))
        << *text;
    EXPECT_EQ(text->substr(end_of_path + 1), "/P /UPDATE /R /ARGS\n");
}

TEST_F(InstallRoad, TamperedPackageWritesAndStartsNothing) {
    ASSERT_EQ(install_from("/desktop/tampered.json"), kCallAnswered);
    EXPECT_EQ(answer(), "error \"The signature verification failed\"");
    EXPECT_EQ(requests_of("/desktop/Ventarol-1.0.4-tampered.exe").size(), 1U);
    EXPECT_TRUE(temp_entries().empty());
    EXPECT_FALSE(fs::exists(record()));
}

}  // namespace
}  // namespace ventarol::windows_test
