#pragma once

// Helpers of the Windows tests: the folder of the test programs, scratch folders, files, and
// starting a program and waiting for it.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/wide.hpp"
#include "platform/windows_arguments.hpp"
#include "test_support/wait.hpp"

namespace ventarol::windows_test {

namespace fs = std::filesystem;

// The folder that holds this test program and the helper programs built beside it.
inline fs::path programs_folder() {
    std::wstring self(32768, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), 32768));
    return fs::path(self).parent_path();
}

// A new, empty folder in the system's temporary folder, named after `name`; removed with its
// contents when the object goes.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::wstring& name) {
        std::wstring temp(MAX_PATH + 1, L'\0');
        temp.resize(::GetTempPathW(MAX_PATH + 1, temp.data()));
        path_ = fs::path(temp) / (name + L"-" + std::to_wstring(::GetCurrentProcessId()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

inline std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Waits for a program started elsewhere to leave its record; nullopt after `limit`.
inline std::optional<std::string> wait_for_file(
    const fs::path& path, std::chrono::seconds limit = std::chrono::seconds(60)) {
    if (!test_support::wait_until([&] { return fs::exists(path); }, limit,
                                  std::chrono::milliseconds(50))) {
        return std::nullopt;
    }
    return read_file(path);
}

inline void set_variable(const std::wstring& name, const std::optional<fs::path>& value) {
    ::SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
}

// Starts `program` with `arguments` (UTF-8, quoted by the usual rules), inheriting this
// process's environment, and returns its exit code.
inline DWORD run(const fs::path& program, const std::vector<std::string>& arguments) {
    std::string line = platform::quote_windows_argument(platform::to_utf8(program.native()));
    for (const std::string& argument : arguments) {
        line += ' ' + platform::quote_windows_argument(argument);
    }
    std::wstring wide_line = platform::to_wide(line);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), wide_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
        return static_cast<DWORD>(-1);
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return code;
}

}  // namespace ventarol::windows_test
