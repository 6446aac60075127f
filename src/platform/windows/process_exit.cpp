#include "platform/process_exit.hpp"

#include <windows.h>

namespace ventarol::platform {

// TerminateProcess rather than ExitProcess: ExitProcess sends DLL detach notifications while
// the other threads (event loop, workers, I/O) are cut off wherever they were, possibly inside
// a lock the notifications need; TerminateProcess ends them all at once.
void exit_process(int code) {
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
    ::ExitProcess(static_cast<UINT>(code));  // only if terminating ourselves was refused
}

void wait_for_process_end() {
    for (;;) {
        ::Sleep(INFINITE);
    }
}

}  // namespace ventarol::platform
