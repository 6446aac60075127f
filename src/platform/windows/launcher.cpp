#include "platform/launcher.hpp"

#include <windows.h>
// windows.h first: the others need its types.
#include <objbase.h>
#include <shellapi.h>

#include <cstdint>

#include "platform/windows/system_message.hpp"
#include "platform/windows/wide.hpp"

namespace ventarol::platform {

namespace {

// The shell may hand the start to shell extensions, which are COM objects; it asks for COM on
// the calling thread, single-threaded. A thread that already runs COM in another mode keeps it.
class ComForShell {
  public:
    ComForShell()
        : initialised_(SUCCEEDED(
              ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ComForShell(const ComForShell&) = delete;
    ComForShell& operator=(const ComForShell&) = delete;
    ~ComForShell() {
        if (initialised_) {
            ::CoUninitialize();
        }
    }

  private:
    bool initialised_;
};

}  // namespace

// ShellExecuteW gives its result as a fake module handle: the value above 32 when started, else
// its error code.
long launch(std::string_view verb, const std::filesystem::path& program,
            const std::string& parameters) {
    const ComForShell com;
    const std::wstring wide_verb = to_wide(verb);
    const std::wstring wide_parameters = to_wide(parameters);
    const HINSTANCE result = ::ShellExecuteW(nullptr, wide_verb.c_str(), program.c_str(),
                                             wide_parameters.c_str(), nullptr, SW_SHOW);
    return static_cast<long>(reinterpret_cast<std::intptr_t>(result));
}

// How a Win32 error from starting a program maps onto the shell's codes, as the shell itself
// maps them: the first five share their numbers with the Win32 errors.
long launch_code_for(OsError error, const std::filesystem::path& /*program*/) {
    switch (static_cast<DWORD>(error)) {
        case ERROR_FILE_NOT_FOUND:
            return launch_code::kFileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return launch_code::kPathNotFound;
        case ERROR_ACCESS_DENIED:
            return launch_code::kAccessDenied;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return launch_code::kOutOfMemory;
        case ERROR_BAD_FORMAT:
        case ERROR_BAD_EXE_FORMAT:
            return launch_code::kBadFormat;
        case ERROR_SHARING_VIOLATION:
            return launch_code::kSharingViolation;
        case ERROR_NO_ASSOCIATION:
            return launch_code::kNoAssociation;
        case ERROR_DDE_FAIL:
            return launch_code::kDdeFailed;
        case ERROR_DLL_NOT_FOUND:
        case ERROR_MOD_NOT_FOUND:
            return launch_code::kDllNotFound;
        default:
            return launch_code::kOutOfResources;
    }
}

// Codes 2, 3, 5, 8 and 11 are also the Win32 errors of the same number.
std::string launch_error_message(long code) {
    return system_message(static_cast<unsigned long>(code));
}

}  // namespace ventarol::platform
