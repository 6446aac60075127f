#pragma once

// The browser keys of a window: which key press asks for which action, and the zoom levels
// that zooming in and out step through.

#include <gdk/gdk.h>

#include <optional>

namespace ventarol::shell::gtk {

enum class BrowserAction {
    reload,
    // Reload with every resource asked of the server again, none taken from the cache.
    reload_bypass_cache,
    back,
    forward,
    zoom_in,
    zoom_out,
    zoom_reset,
    print,
    find,
    find_next,
    find_previous,
    // Escape: stops a load, else closes the find bar.
    stop,
};

// The action of a key press (`keyval` as GDK reports it, `state` its modifier mask); none for
// keys that belong to the page.
std::optional<BrowserAction> browser_action(guint keyval, GdkModifierType state);

// The action of a mouse button press: the back and forward buttons.
std::optional<BrowserAction> button_action(guint button);

// The zoom level one step in (`in`) or out from `current`, within the levels browsers offer.
double next_zoom(double current, bool in);

}  // namespace ventarol::shell::gtk
