/*
 * Checks the two steps that decide whether the window is dark. colour_scheme_of turns the portal's
 * variant into a scheme, or nullopt when the type or number is not one it knows, and prefers_dark
 * weighs that result against the theme. A nullopt from the first step is thus an ordinary input to
 * the second.
 */
#include "shell/gtk/desktop_colour_scheme.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ventarol::shell::gtk {
namespace {

TEST(DesktopColourScheme, ReadsThePortalsValueInEachShapeItComesIn) {
    struct Case {
        std::string name;
        GVariant* value;  // floating; taken by the case
        std::optional<ColourScheme> scheme;
    };
    // g_variant_new_variant takes over its floating child, so releasing the outermost value frees
    // the nested ones too.
    const std::vector<Case> cases = {
        {"no preference", g_variant_new_uint32(0), ColourScheme::no_preference},
        {"prefer dark", g_variant_new_uint32(1), ColourScheme::prefer_dark},
        {"prefer light", g_variant_new_uint32(2), ColourScheme::prefer_light},
        {"a number the portal does not define", g_variant_new_uint32(3), std::nullopt},
        {"as Read returns it, inside a variant", g_variant_new_variant(g_variant_new_uint32(1)),
         ColourScheme::prefer_dark},
        {"inside two variants",
         g_variant_new_variant(g_variant_new_variant(g_variant_new_uint32(2))),
         ColourScheme::prefer_light},
        {"a signed number", g_variant_new_int32(1), std::nullopt},
        {"a text", g_variant_new_string("1"), std::nullopt},
    };
    for (const auto& [name, value, scheme] : cases) {
        SCOPED_TRACE(name);
        // Claims the floating value so that the unref below frees it; the check between them is an
        // EXPECT, which lets a failing case still reach that unref.
        g_variant_ref_sink(value);
        EXPECT_EQ(colour_scheme_of(value), scheme);
        g_variant_unref(value);
    }
}

TEST(DesktopColourScheme, TheDesktopsPreferenceWinsAndTheThemesStandsWithoutOne) {
    struct Case {
        std::optional<ColourScheme> desktop;
        bool theme_dark;
        bool dark;
    };
    // Each desktop value meets both themes: the theme changes the answer only for no_preference
    // and nullopt.
    const std::vector<Case> cases = {
        {ColourScheme::prefer_dark, false, true},
        {ColourScheme::prefer_dark, true, true},
        {ColourScheme::prefer_light, true, false},
        {ColourScheme::prefer_light, false, false},
        {ColourScheme::no_preference, true, true},
        {ColourScheme::no_preference, false, false},
        {std::nullopt, true, true},
        {std::nullopt, false, false},
    };
    for (const auto& [desktop, theme_dark, dark] : cases) {
        // In the trace, -1 marks a desktop that gave no value.
        SCOPED_TRACE(testing::Message() << "desktop " << (desktop ? static_cast<int>(*desktop) : -1)
                                        << ", theme dark " << theme_dark);
        EXPECT_EQ(prefers_dark(desktop, theme_dark), dark);
    }
}

}  // namespace
}  // namespace ventarol::shell::gtk
