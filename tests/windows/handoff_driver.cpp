// Runs the installer hand-off as the program does, with what the test puts in the environment:
// the package file (VENTAROL_TEST_PACKAGE), the install mode (VENTAROL_TEST_INSTALL_MODE) and the
// file the before-exit action creates (VENTAROL_TEST_BEFORE_EXIT), and SYSTEMROOT from
// VENTAROL_TEST_SYSTEM_ROOT ("-" removes it): Wine gives every new process its own SystemRoot,
// so the driver sets it in itself. Its own arguments are the
// program arguments. On success the hand-off ends this process with code 0; on failure the
// error's text goes to VENTAROL_TEST_RESULT and the exit code is 3.

#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/windows/wide.hpp"
#include "update/installer.hpp"

namespace {

using ventarol::platform::to_utf8;

std::wstring variable(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), 32768);
    value.resize(length < 32768 ? length : 0);
    return value;
}

ventarol::update::InstallMode install_mode(const std::wstring& text) {
    if (text == L"basicUi") {
        return ventarol::update::InstallMode::basic_ui;
    }
    return text == L"quiet" ? ventarol::update::InstallMode::quiet
                            : ventarol::update::InstallMode::passive;
}

// The program's arguments as the shell records them, without the program path.
std::vector<std::string> program_arguments() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i) {
        result.push_back(to_utf8(arguments[i]));
    }
    ::LocalFree(arguments);
    return result;
}

}  // namespace

int main() {
    if (const std::wstring root = variable(L"VENTAROL_TEST_SYSTEM_ROOT"); !root.empty()) {
        ::SetEnvironmentVariableW(L"SYSTEMROOT", root == L"-" ? nullptr : root.c_str());
    }
    std::ifstream package_file(std::filesystem::path(variable(L"VENTAROL_TEST_PACKAGE")),
                               std::ios::binary);
    const std::vector<std::uint8_t> package{std::istreambuf_iterator<char>(package_file), {}};

    ventarol::update::AvailableUpdate update;
    update.currentVersion = "1.0.3";
    update.version = "1.0.4";
    update.installer.app_name = "Ventarol";
    update.installer.config.windows.install_mode =
        install_mode(variable(L"VENTAROL_TEST_INSTALL_MODE"));
    update.installer.program_args = program_arguments();
    const std::filesystem::path before_exit_marker(variable(L"VENTAROL_TEST_BEFORE_EXIT"));
    update.installer.before_exit = [&] { std::ofstream(before_exit_marker) << "ran\n"; };

    const ventarol::base::Error error = ventarol::update::hand_off(package, update);
    std::ofstream(std::filesystem::path(variable(L"VENTAROL_TEST_RESULT")), std::ios::binary)
        << error.text;
    return 3;
}
