/*
 * Starts a new program and then ends the current process, so that a return to the caller means the
 * start failed.
 */
#include "platform/replace_process.hpp"

#include <windows.h>

#include "platform/process_exit.hpp"
#include "platform/windows/wide.hpp"
#include "platform/windows_arguments.hpp"

namespace ventarol::platform {

OsError replace_process_with(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments) {
    // The command line the new program's C runtime splits back into `arguments`.
    std::string line;
    // The first argument becomes the new program's argv[0]; `program` only tells the system which
    // executable to load and is not added to the line.
    for (const std::string& argument : arguments) {
        if (!line.empty()) {
            line += ' ';
        }
        line += quote_windows_argument(argument);
    }
    std::wstring wide_line = to_wide(line);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), wide_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &started)) {
        return static_cast<OsError>(::GetLastError());
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    // Reached only once the new program exists, so a failed start leaves this process running.
    exit_process(0);
}

}  // namespace ventarol::platform
