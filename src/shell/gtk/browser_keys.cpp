/*
 * Translates GDK key values and mouse button numbers into BrowserAction values and computes zoom
 * steps, without keeping any state. browser_action sorts by modifier first: none, Alt alone or
 * Control alone, the last handled by with_control. A combination that matches nothing gives
 * nullopt, which leaves the event to others.
 */
#include "shell/gtk/browser_keys.hpp"

#include <array>

namespace ventarol::shell::gtk {

namespace {

// Must stay in ascending order: next_zoom takes the first level past the current one, searching
// from either end.
constexpr std::array kZoomLevels = {0.3,  0.5, 0.67, 0.8, 0.9, 1.0, 1.1,
                                    1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels closer than this are the same level (zoom levels come back from the engine as doubles).
constexpr double kSameLevel = 0.001;

constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

// Shift matters for a few keys only: it is needed to type "+" on many layouts.
std::optional<BrowserAction> with_control(guint keyval, bool shift) {
    // Shift or Caps Lock turns "r" into "R"; lowering the value lets one case serve both.
    switch (gdk_keyval_to_lower(keyval)) {
        case GDK_KEY_r:
            return shift ? BrowserAction::reload_bypass_cache : BrowserAction::reload;
        case GDK_KEY_F5:
            return BrowserAction::reload_bypass_cache;
        case GDK_KEY_g:
            return shift ? BrowserAction::find_previous : BrowserAction::find_next;
        case GDK_KEY_plus:
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add:
            return BrowserAction::zoom_in;
        case GDK_KEY_minus:
        // Shift with the minus key types an underscore on many layouts, so that press zooms out
        // too.
        case GDK_KEY_underscore:
        case GDK_KEY_KP_Subtract:
            return BrowserAction::zoom_out;
        case GDK_KEY_0:
        case GDK_KEY_KP_0:
        // With Num Lock off, the keypad's 0 arrives as Insert.
        case GDK_KEY_KP_Insert:
            return BrowserAction::zoom_reset;
        case GDK_KEY_p:
            return BrowserAction::print;
        case GDK_KEY_f:
            return BrowserAction::find;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<BrowserAction> browser_action(guint keyval, GdkModifierType state) {
    // Caps Lock and Num Lock also set bits in `state`; masking them out keeps the equality tests
    // below working. Control with Alt equals none of the tested values and gives no action.
    const auto modifiers = state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
    const bool shift = (state & GDK_SHIFT_MASK) != 0;
    if (modifiers == 0) {
        switch (keyval) {
            case GDK_KEY_F5:
                return BrowserAction::reload;
            case GDK_KEY_F3:
                return shift ? BrowserAction::find_previous : BrowserAction::find_next;
            case GDK_KEY_Escape:
                return BrowserAction::stop;
            default:
                break;
        }
    }
    if (modifiers == GDK_MOD1_MASK) {
        if (keyval == GDK_KEY_Left || keyval == GDK_KEY_KP_Left) {
            return BrowserAction::back;
        }
        if (keyval == GDK_KEY_Right || keyval == GDK_KEY_KP_Right) {
            return BrowserAction::forward;
        }
    }
    if (modifiers == GDK_CONTROL_MASK) {
        return with_control(keyval, shift);
    }
    return std::nullopt;
}

std::optional<BrowserAction> button_action(guint button) {
    if (button == kBackButton) {
        return BrowserAction::back;
    }
    if (button == kForwardButton) {
        return BrowserAction::forward;
    }
    return std::nullopt;
}

double next_zoom(double current, bool in) {
    if (in) {
        // The tolerance keeps a rounded value from returning its own level: at 0.6700001 the
        // search wants more than 0.6710001, so it skips 0.67 and gives 0.8.
        for (const double level : kZoomLevels) {
            if (level > current + kSameLevel) {
                return level;
            }
        }
        // Nothing lies above: 3.0 stays 3.0, and a larger value comes back to 3.0.
        return kZoomLevels.back();
    }
    // Searches from the largest level down: from 1.25 the first one below 1.249 is 1.1. At 0.3
    // none is found and 0.3 is returned.
    for (auto level = kZoomLevels.rbegin(); level != kZoomLevels.rend(); ++level) {
        if (*level < current - kSameLevel) {
            return *level;
        }
    }
    return kZoomLevels.front();
}

}  // namespace ventarol::shell::gtk
