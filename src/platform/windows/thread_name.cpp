#include "platform/windows/thread_name.hpp"

#include <windows.h>

#include "platform/windows/wide.hpp"

namespace ventarol::platform {

namespace {

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);

// Looked up at run time: the functions exist only from Windows 10 1607 on.
template <class Fn>
Fn kernel_function(const char* name) {
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) {
        return nullptr;
    }
    // Through the generic function type, which the compiler accepts as a cast target.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(kernel, name)));
}

}  // namespace

void set_current_thread_name(std::string_view name) {
    if (const auto set = kernel_function<SetThreadDescriptionFn>("SetThreadDescription")) {
        (void)set(::GetCurrentThread(), to_wide(name).c_str());
    }
}

std::string current_thread_name() {
    const auto get = kernel_function<GetThreadDescriptionFn>("GetThreadDescription");
    PWSTR description = nullptr;
    if (get == nullptr || FAILED(get(::GetCurrentThread(), &description))) {
        return {};
    }
    std::string name = description != nullptr ? to_utf8(description) : std::string{};
    ::LocalFree(description);
    return name;
}

}  // namespace ventarol::platform
