/*
 * Checks that a string of command-line switches becomes the right pair of engine flags, comparing
 * the whole EngineOptions value for each entry of a table.
 */
#include "shell/engine_options.hpp"

#include <gtest/gtest.h>

namespace ventarol::shell {
namespace {

TEST(EngineOptions, MapsTheSwitchesThatHaveAnEquivalent) {
    // Both flags start true and a switch counts only as a whole word: `--disable-gpu-foo`,
    // `--disable-gpux` and `--disable-background-networking=no` change nothing.
    const std::vector<std::pair<std::string, EngineOptions>> cases = {
        {"", {true, true}},
        {"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --disable-gpu "
         "--disable-gpu-compositing --disable-background-networking --disable-component-update",
         {false, false}},
        {"--disable-gpu-compositing", {false, true}},
        {"  --disable-background-networking\t", {true, false}},
        {"--disable-gpu-foo --disable-background-networking=no --disable-gpux", {true, true}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(engine_options(text), expected);
    }
}

}  // namespace
}  // namespace ventarol::shell
