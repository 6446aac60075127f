/*
 * Starts another program with its standard input tied to NUL and waits for its exit code. Starting
 * builds one quoted command line, opens the handles the child inherits and hands back an object
 * that owns the process and thread handles. If nobody has waited on that object, its destructor
 * does, so dropping it blocks until the program ends. Running and waiting in one call simply
 * chains the two steps.
 */
#include "platform/process_wait.hpp"

#include <windows.h>

#include <string>

#include "platform/windows/wide.hpp"
#include "platform/windows_arguments.hpp"

namespace ventarol::platform {

namespace {

// Null and INVALID_HANDLE_VALUE both count as no handle: an unused one starts as null, while
// CreateFileW reports failure with the other.
struct OwnedHandle {
    HANDLE handle = nullptr;
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE h) : handle(h) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
        }
    }
};

// The command line the program's C runtime splits back into `program` and `arguments`.
std::wstring command_line(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments) {
    // The program's own path goes first, because the C runtime takes the first piece as argv[0].
    std::string line = quote_windows_argument(to_utf8(program.native()));
    for (const std::string& argument : arguments) {
        line += ' ';
        line += quote_windows_argument(argument);
    }
    return to_wide(line);
}

class Win32Program final : public StartedProgram {
  public:
    Win32Program(HANDLE process, HANDLE thread) : process_(process), thread_(thread) {}
    ~Win32Program() override {
        if (!waited_) {
            (void)wait();
        }
    }

    // Windows has no signals: a program ends with its exit code, which is what it reports.
    OsResult<ProgramEnd> wait() override {
        // Set before the wait, so that the destructor does not repeat one that failed.
        waited_ = true;
        DWORD code = 0;
        if (::WaitForSingleObject(process_.handle, INFINITE) != WAIT_OBJECT_0 ||
            !::GetExitCodeProcess(process_.handle, &code)) {
            return std::unexpected(static_cast<OsError>(::GetLastError()));
        }
        // Exit codes are unsigned 32-bit numbers; one above INT_MAX turns negative, as 0xC0000005
        // becomes -1073741819.
        return ProgramEnd{ProgramEnd::How::exited, static_cast<int>(code)};
    }

  private:
    OwnedHandle process_;
    OwnedHandle thread_;
    bool waited_ = false;
};

}  // namespace

OsResult<std::unique_ptr<StartedProgram>> start_program(const std::filesystem::path& program,
                                                        const std::vector<std::string>& arguments,
                                                        ProgramOutput output) {
    // TRUE makes the NUL handles inheritable; otherwise the child would receive handle values that
    // mean nothing in its own process.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const OwnedHandle null_input(::CreateFileW(L"NUL", GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                               OPEN_EXISTING, 0, nullptr));
    if (null_input.handle == INVALID_HANDLE_VALUE) {
        return std::unexpected(static_cast<OsError>(::GetLastError()));
    }
    OwnedHandle null_output;
    if (output == ProgramOutput::discarded) {
        null_output.handle =
            ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                          OPEN_EXISTING, 0, nullptr);
        if (null_output.handle == INVALID_HANDLE_VALUE) {
            return std::unexpected(static_cast<OsError>(::GetLastError()));
        }
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // With this flag all three standard handles are taken from `startup`, so output that is not
    // discarded has to name this process's own handles explicitly.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_input.handle;
    startup.hStdOutput =
        output == ProgramOutput::discarded ? null_output.handle : ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError =
        output == ProgramOutput::discarded ? null_output.handle : ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, so it needs a modifiable buffer of its own.
    std::wstring line = command_line(program, arguments);
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &started)) {
        return std::unexpected(static_cast<OsError>(::GetLastError()));
    }
    // The NUL handles close on return; the child keeps its inherited copies.
    return std::make_unique<Win32Program>(started.hProcess, started.hThread);
}

OsResult<ProgramEnd> run_and_wait(const std::filesystem::path& program,
                                  const std::vector<std::string>& arguments) {
    auto started = start_program(program, arguments);
    if (!started) {
        return std::unexpected(started.error());
    }
    return (*started)->wait();
}

}  // namespace ventarol::platform
