#include "platform/thread.hpp"

#include <process.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "platform/windows/thread_name.hpp"

namespace ventarol::platform {

namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> job;
};

unsigned __stdcall thread_main(void* arg) {
    auto* start = static_cast<ThreadStart*>(arg);
    set_current_thread_name(start->name);
    start->job();
    return 0;
}

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};

}  // namespace

base::Result<void> run_on_thread(std::string_view name, std::size_t stack_size,
                                 std::function<void()> job) {
    if (stack_size > UINT_MAX) {
        return base::fail(std::strerror(EINVAL));
    }
    ThreadStart start{std::string{name.substr(0, 15)}, std::move(job)};
    // _beginthreadex rather than CreateThread so the C runtime sets up the thread's own data.
    // The size is the stack's reservation, as a POSIX thread's stack size is.
    const auto handle = ::_beginthreadex(nullptr, static_cast<unsigned>(stack_size), thread_main,
                                         &start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) {
        return base::fail(std::strerror(errno));
    }
    const std::unique_ptr<void, HandleCloser> thread{reinterpret_cast<HANDLE>(handle)};
    ::WaitForSingleObject(thread.get(), INFINITE);
    return {};
}

}  // namespace ventarol::platform
