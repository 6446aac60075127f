/*
 * Feeds window events to the rule made for a fake window and compares the memory levels its fake
 * engine recorded.
 */
#include "shell/focus_memory_rule.hpp"

#include <gtest/gtest.h>

#include "test_support/fake_window.hpp"

namespace ventarol::shell {
namespace {

using Level = MemoryUsageTargetLevel;

TEST(FocusMemoryRule, FollowsFocusAndIgnoresOtherEvents) {
    auto window = std::make_shared<test_support::FakeWindow>("main");
    const auto rule = focus_memory_rule(window);
    for (const auto event : {WindowEvent::focus_lost, WindowEvent::closed,
                             WindowEvent::focus_gained, WindowEvent::focus_lost}) {
        rule(event);
    }
    // Four events leave three levels: closed adds none, and the order shows that each focus change
    // is passed on.
    EXPECT_EQ(window->engine.levels, (std::vector<Level>{Level::low, Level::normal, Level::low}));
}

TEST(FocusMemoryRule, EngineWithoutTheCapabilityIsLeftAlone) {
    auto window = std::make_shared<test_support::FakeWindow>("main");
    window->engine.offers_memory_target = false;
    const auto rule = focus_memory_rule(window);
    rule(WindowEvent::focus_gained);
    rule(WindowEvent::focus_lost);
    // Both focus events were sent, so an empty list means the capability is checked before a level
    // is set.
    EXPECT_TRUE(window->engine.levels.empty());
}

}  // namespace
}  // namespace ventarol::shell
