/*
 * Turns Win32 error codes into UTF-8 text, falling back to the bare number when the system has no
 * message.
 */
#include "platform/os_error.hpp"

#include <windows.h>

#include <memory>
#include <string_view>

#include "platform/windows/system_message.hpp"
#include "platform/windows/wide.hpp"

namespace ventarol::platform {

namespace {

struct LocalFreeDeleter {
    void operator()(wchar_t* text) const { ::LocalFree(text); }
};

constexpr std::wstring_view kTrailingSpace = L" \t\r\n";

}  // namespace

std::string system_message(unsigned long code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `buffer`, hence
    // the cast and the LocalFree.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const std::unique_ptr<wchar_t, LocalFreeDeleter> owned{buffer};
    if (length == 0 || buffer == nullptr) {
        return "Unknown error " + std::to_string(code);
    }
    std::wstring_view message{buffer, length};
    // For "Access is denied.\r\n" the last other character is at 16, so 19 - 17 = 2 are cut. If
    // all is white space, npos + 1 wraps to 0 and everything goes.
    message.remove_suffix(message.size() - (message.find_last_not_of(kTrailingSpace) + 1));
    return to_utf8(message);
}

std::string os_error_text(OsError code) {
    return system_message(static_cast<unsigned long>(code)) + " (os error " + std::to_string(code) +
           ")";
}

}  // namespace ventarol::platform
