#pragma once

namespace ventarol::platform {

// Ends the process at once with `code`: every thread stops, no exit handlers or destructors run
// and no buffered output is flushed.
[[noreturn]] void exit_process(int code);

}  // namespace ventarol::platform
