#include "platform/open_outside.hpp"

#include <windows.h>

#include <string>

#include "platform/windows/wide.hpp"
#include "platform/windows_arguments.hpp"

namespace ventarol::platform {

namespace {

// "explorer" from the Windows folder by its full path, so that no program of that name in the
// current folder or on the search path is started in its place.
std::wstring explorer_path() {
    std::wstring folder(MAX_PATH, L'\0');
    UINT length = ::GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length >= folder.size()) {
        folder.resize(length);
        length = ::GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    }
    if (length == 0 || length >= folder.size()) {
        return {};
    }
    folder.resize(length);
    if (folder.back() != L'\\') {
        folder += L'\\';
    }
    return folder + L"explorer.exe";
}

}  // namespace

// Starts "explorer" with the whole address as its single argument and does not wait for it.
void open_outside(std::string_view url) {
    const std::wstring program = explorer_path();
    if (program.empty()) {
        return;
    }
    std::wstring command_line =
        to_wide(quote_windows_argument(to_utf8(program)) + ' ' + quote_windows_argument(url));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
        return;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}

}  // namespace ventarol::platform
