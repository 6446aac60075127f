#pragma once

// The setup hook: opens the main window on the start page.

#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/window.hpp"

namespace ventarol::app {

// The main window's engine arguments. Their process-wide part is applied before the shell
// starts (see main).
inline constexpr std::string_view kMainWindowEngineArguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --disable-gpu "
    "--disable-gpu-compositing --disable-background-networking --disable-component-update";

// Opens the main window with `on_refused` told about the web addresses its top frame was kept
// from, appends the product tag to the engine's user agent and installs the focus memory rule.
base::Result<shell::WindowHandle> open_main_window(shell::AppHandle app,
                                                   shell::RefusedNavigation on_refused);

// The same, handing refused addresses to the default browser.
base::Result<void> setup(shell::AppHandle app);

}  // namespace ventarol::app
