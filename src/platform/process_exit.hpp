#pragma once

namespace ventarol::platform {

// Ends the process at once with `code`: every thread stops, no exit handlers or destructors run
// and no buffered output is flushed.
[[noreturn]] void exit_process(int code);

// Parks the calling thread until the process ends, which another thread brings about.
[[noreturn]] void wait_for_process_end();

}  // namespace ventarol::platform
