#include "platform/environment.hpp"

#include <windows.h>

#include "platform/windows/wide.hpp"

namespace ventarol::platform {

// Names are matched without regard to case, as everywhere on Windows.
std::optional<std::string> environment_variable(const std::string& name) {
    const std::wstring wide_name = to_wide(name);
    std::wstring value(64, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                       static_cast<DWORD>(value.size()));
        if (length == 0) {
            // 0 is also the length of a variable that is set but empty.
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string{};
        }
        if (length < value.size()) {
            value.resize(length);
            return to_utf8(value);
        }
        value.resize(length);  // the size needed, terminator included
    }
}

}  // namespace ventarol::platform
