/*
 * Asks Windows for the path of the running program, doubling the buffer until the whole name fits.
 */
#include "platform/executable.hpp"

#include <windows.h>

#include <string>

#include "platform/os_error.hpp"

namespace ventarol::platform {

base::Result<std::filesystem::path> executable_path() {
    // Long paths can exceed MAX_PATH; grow until the name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return base::fail(os_error_text(static_cast<OsError>(::GetLastError())));
        }
        // A name that was cut off reports the full buffer size, so only a smaller length is
        // complete: 260 from a buffer of 260 means another try with 520.
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace ventarol::platform
