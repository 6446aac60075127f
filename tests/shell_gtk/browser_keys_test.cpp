/*
 * Table tests for the lookups that turn a key press or mouse button into a browser action, and for
 * the function that picks the next zoom level. The key table pairs each keyval and modifier state
 * with the action expected, and one loop runs every row. The zoom test feeds in single factors and
 * compares the level that comes back.
 */
#include "shell/gtk/browser_keys.hpp"

#include <gtest/gtest.h>

namespace ventarol::shell::gtk {
namespace {

TEST(BrowserKeys, MapsTheKeysOfABrowserWindow) {
    constexpr auto none = GdkModifierType{};
    constexpr auto ctrl = GDK_CONTROL_MASK;
    // With Shift held GDK reports the shifted symbol, so the rows using this state name GDK_KEY_R
    // and GDK_KEY_G, not the lower-case keyvals.
    constexpr auto ctrl_shift = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    constexpr auto alt = GDK_MOD1_MASK;
    // An extra modifier cancels a shortcut: Alt+Left is back, but Ctrl+Alt+Left must give no
    // action.
    constexpr auto ctrl_alt = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_MOD1_MASK);
    constexpr auto shift = GDK_SHIFT_MASK;
    // Lock keys do not change what a key does.
    constexpr auto ctrl_numlock = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_MOD2_MASK);
    struct Case {
        guint keyval;
        GdkModifierType state;
        // Empty means the key is no shortcut of the browser.
        std::optional<BrowserAction> action;
    };
    const std::vector<Case> cases = {
        {GDK_KEY_F5, none, BrowserAction::reload},
        {GDK_KEY_r, ctrl, BrowserAction::reload},
        {GDK_KEY_F5, shift, BrowserAction::reload},
        // Shift asks for a reload from the server, as Ctrl+F5 does.
        {GDK_KEY_R, ctrl_shift, BrowserAction::reload_bypass_cache},
        {GDK_KEY_F5, ctrl, BrowserAction::reload_bypass_cache},
        {GDK_KEY_F3, none, BrowserAction::find_next},
        {GDK_KEY_g, ctrl, BrowserAction::find_next},
        {GDK_KEY_F3, shift, BrowserAction::find_previous},
        {GDK_KEY_G, ctrl_shift, BrowserAction::find_previous},
        {GDK_KEY_Escape, none, BrowserAction::stop},
        {GDK_KEY_Left, alt, BrowserAction::back},
        {GDK_KEY_Right, alt, BrowserAction::forward},
        {GDK_KEY_plus, ctrl_shift, BrowserAction::zoom_in},
        {GDK_KEY_equal, ctrl, BrowserAction::zoom_in},
        {GDK_KEY_KP_Add, ctrl_numlock, BrowserAction::zoom_in},
        {GDK_KEY_minus, ctrl, BrowserAction::zoom_out},
        {GDK_KEY_KP_Subtract, ctrl, BrowserAction::zoom_out},
        {GDK_KEY_0, ctrl, BrowserAction::zoom_reset},
        {GDK_KEY_p, ctrl, BrowserAction::print},
        {GDK_KEY_f, ctrl, BrowserAction::find},
        // The page's own keys.
        {GDK_KEY_r, none, std::nullopt},
        {GDK_KEY_F5, ctrl_alt, std::nullopt},
        {GDK_KEY_Left, none, std::nullopt},
        {GDK_KEY_Left, ctrl_alt, std::nullopt},
        {GDK_KEY_p, ctrl_alt, std::nullopt},
        {GDK_KEY_c, ctrl, std::nullopt},
        {GDK_KEY_plus, none, std::nullopt},
        {GDK_KEY_g, none, std::nullopt},
        {GDK_KEY_F3, ctrl_alt, std::nullopt},
        {GDK_KEY_Escape, ctrl, std::nullopt},
        {GDK_KEY_Escape, alt, std::nullopt},
    };
    // The binding follows the order of the members of Case, so reordering them changes what each
    // name holds.
    for (const auto& [keyval, state, action] : cases) {
        // Names the row in a failure message. gdk_keyval_name returns null for a keyval without a
        // name, which must not be added to a string, so each row needs a named key.
        SCOPED_TRACE(gdk_keyval_name(keyval) + std::string{" state "} + std::to_string(state));
        EXPECT_EQ(browser_action(keyval, state), action);
    }
    EXPECT_EQ(button_action(8), BrowserAction::back);
    EXPECT_EQ(button_action(9), BrowserAction::forward);
    EXPECT_EQ(button_action(2), std::nullopt);
}

TEST(BrowserKeys, ZoomStepsThroughTheLevelsAndStopsAtTheEnds) {
    EXPECT_DOUBLE_EQ(next_zoom(1.0, true), 1.1);
    EXPECT_DOUBLE_EQ(next_zoom(1.0, false), 0.9);
    EXPECT_DOUBLE_EQ(next_zoom(1.1000001, true), 1.25);  // as the engine hands it back
    // A factor between levels moves to the nearest level in the direction asked, so 1.05 gives 1.1
    // going up and 1.0 going down.
    EXPECT_DOUBLE_EQ(next_zoom(1.05, true), 1.1);        // between levels
    EXPECT_DOUBLE_EQ(next_zoom(1.05, false), 1.0);
    // At the highest and lowest level the factor comes back unchanged.
    EXPECT_DOUBLE_EQ(next_zoom(3.0, true), 3.0);
    EXPECT_DOUBLE_EQ(next_zoom(0.3, false), 0.3);
}

}  // namespace
}  // namespace ventarol::shell::gtk
