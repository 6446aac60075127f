#pragma once

#include <string>

// Asks an X window to close, as a window manager's close button does (WM_DELETE_WINDOW).
// Kept apart because Xlib's macros clash with GoogleTest's names.
bool request_close(const std::string& window);
