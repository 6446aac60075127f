#pragma once

// Process-wide settings of GTK and WebKit that follow from the windows' engine options.

#include "shell/engine_options.hpp"

namespace ventarol::shell::gtk {

// Applies `options` to what GTK and WebKit decide once per process. Call first in main, before
// any thread starts and before GTK starts. The programs this program starts itself do not
// inherit these settings.
void prepare_engine_process(const EngineOptions& options);

}  // namespace ventarol::shell::gtk
