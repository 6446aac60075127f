// A stand-in for a program that the code under test starts (the installer, msiexec): it writes
// its own path and the command line it was given, after the program name, to the file named by
// VENTAROL_TEST_RECORD, and ends. The record appears whole (written aside, then renamed).

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/windows/wide.hpp"

namespace {

std::wstring variable(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), 32768);
    value.resize(length < 32768 ? length : 0);
    return value;
}

// The command line after the program name, by the rule the C runtime uses for the name: up to
// the closing quote when it starts with one, else up to the first space or TAB.
std::wstring_view parameters(std::wstring_view line) {
    std::size_t i = 0;
    if (!line.empty() && line[0] == L'"') {
        i = line.find(L'"', 1);
        i = i == std::wstring_view::npos ? line.size() : i + 1;
    } else {
        while (i < line.size() && line[i] != L' ' && line[i] != L'\t') {
            ++i;
        }
    }
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) {
        ++i;
    }
    return line.substr(i);
}

}  // namespace

int main() {
    const std::wstring record = variable(L"VENTAROL_TEST_RECORD");
    if (record.empty()) {
        return 2;
    }
    std::wstring self(32768, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), 32768));
    const std::string text = ventarol::platform::to_utf8(self) + "\n" +
                             ventarol::platform::to_utf8(parameters(::GetCommandLineW())) + "\n";

    const std::wstring aside = record + L".part";
    const HANDLE file = ::CreateFileW(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 3;
    }
    DWORD written = 0;
    const bool ok =
        ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    ::CloseHandle(file);
    if (!ok || !::MoveFileExW(aside.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return 4;
    }
    return 0;
}
