/*
 * Writes a notice naming the current thread to standard error, then ends the process with
 * kFatalStatus. The message is put together before the first write, and a failed write is ignored
 * so that the process still ends.
 */
#include "platform/fatal.hpp"

#include <windows.h>

#include <string>

#include "platform/windows/thread_name.hpp"

namespace ventarol::platform {

namespace {

constexpr UINT kFatalStatus = 101;

void write_all(HANDLE handle, std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written == 0) {
            return;
        }
        // WriteFile may take only part of the text, so the loop goes on with the rest.
        text.remove_prefix(written);
    }
}

}  // namespace

void fatal(std::string_view text) {
    std::string name = current_thread_name();
    if (name.empty()) {
        name = "<unnamed>";
    }
    std::string message = "thread '" + name + "' failed:\n";
    message += text;
    message += '\n';
    const HANDLE error_stream = ::GetStdHandle(STD_ERROR_HANDLE);
    // GetStdHandle gives null when the process has no such stream, and INVALID_HANDLE_VALUE on
    // failure.
    if (error_stream != nullptr && error_stream != INVALID_HANDLE_VALUE) {
        write_all(error_stream, message);
    }
    // TerminateProcess, not ExitProcess: no DLL detach notifications, no exit handlers.
    ::TerminateProcess(::GetCurrentProcess(), kFatalStatus);
    ::ExitProcess(kFatalStatus);  // only if terminating ourselves was refused
}

}  // namespace ventarol::platform
