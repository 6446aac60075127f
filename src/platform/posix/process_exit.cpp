#include "platform/process_exit.hpp"

#include <unistd.h>

namespace ventarol::platform {

// _exit rather than exit: exit would run static destructors and exit handlers while the other
// threads (event loop, workers, I/O) still run; _exit ends them all at once.
void exit_process(int code) {
    ::_exit(code);
}

void wait_for_process_end() {
    for (;;) {
        ::pause();
    }
}

}  // namespace ventarol::platform
