#pragma once

#include "shell/window.hpp"

namespace ventarol::shell {

// A window-event listener that lowers the engine's memory usage target while the window is not
// focused: focus gained sets it to normal, focus lost to low, other events do nothing. Engines
// without the capability are left alone, and failures are not reported.
WindowEventListener focus_memory_rule(WindowHandle window);

}  // namespace ventarol::shell
