// The extension's reports of page calls as the window reads them: what the extension sends
// arrives whole, and anything else is no report.

#include "shell/gtk/call_reports.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {
namespace {

// Turns the floating reference of a new variant into an owned one held by the GVariantPtr. As a
// temporary it lives until the end of the full expression, so the pointer from get() stays valid
// throughout the reader's call.
GVariantPtr sunk(GVariant* floating) {
    return GVariantPtr{g_variant_ref_sink(floating)};
}

TEST(CallReports, EachKindTheWrappersNameArrivesWhole) {
    struct Case {
        const char* name;
        CallKind kind;
    };
    const std::vector<Case> cases = {{"clipboard", CallKind::clipboard},
                                     {"geolocation", CallKind::geolocation},
                                     {"dialog", CallKind::dialog},
                                     {"print", CallKind::print}};
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        // The variant is released once this statement ends, so the checks below rely on what the
        // report itself holds.
        const auto begun =
            begun_from_variant(sunk(begun_variant(name, false, "https://outro.example.org")).get());
        ASSERT_TRUE(begun);
        EXPECT_EQ(begun->kind, kind);
        EXPECT_FALSE(begun->main_frame);
        EXPECT_EQ(begun->origin, "https://outro.example.org");
        // The end of a call is reported as a bare string, under the same name as its beginning.
        EXPECT_EQ(ended_from_variant(sunk(g_variant_new_string(name)).get()), kind);
    }
    // The loop sends only false for the frame flag; this case shows that true also arrives.
    const auto top = begun_from_variant(sunk(begun_variant("dialog", true, "null")).get());
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->main_frame);
}

TEST(CallReports, AnythingElseIsNoReport) {
    // Right shape, unknown kind.
    EXPECT_EQ(begun_from_variant(sunk(begun_variant("camera", true, "null")).get()), std::nullopt);
    // Known kind, but in the shape of an end report; the reverse mix-up is tried below.
    EXPECT_EQ(begun_from_variant(sunk(g_variant_new_string("clipboard")).get()), std::nullopt);
    EXPECT_EQ(begun_from_variant(nullptr), std::nullopt);
    // Names match by exact case.
    EXPECT_EQ(ended_from_variant(sunk(g_variant_new_string("Clipboard")).get()), std::nullopt);
    EXPECT_EQ(ended_from_variant(sunk(begun_variant("clipboard", true, "null")).get()),
              std::nullopt);
    EXPECT_EQ(ended_from_variant(nullptr), std::nullopt);
}

}  // namespace
}  // namespace ventarol::shell::gtk
