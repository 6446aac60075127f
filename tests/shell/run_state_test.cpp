// The state a run's windows share: the user's act is spent only by a decision that says so, and
// a permission answer holds per kind until the user answers that kind again.

#include "shell/run_state.hpp"

#include <gtest/gtest.h>

namespace ventarol::shell {
namespace {

TEST(RunState, OnlyADecisionThatTakesTheActSpendsIt) {
    RunState run;
    run.spend({WebAnswer::hand_out_to_browser, Spends::user_act});
    EXPECT_FALSE(run.unused_act());
    run.acted();
    run.spend({WebAnswer::follow, Spends::nothing});
    run.spend({WebAnswer::show_dialog, Spends::nothing});
    EXPECT_TRUE(run.unused_act());
    run.spend({WebAnswer::ignore, Spends::user_act});  // a second question while one is open
    EXPECT_FALSE(run.unused_act());
}

TEST(RunState, RemembersEachKindAnsweredUntilAnsweredAgain) {
    using enum PermissionKind;
    RunState run;
    run.remember({camera, microphone}, true);
    run.remember({clipboard_read}, false);
    EXPECT_EQ(run.remembered(camera), Remembered::allowed);
    EXPECT_EQ(run.remembered(microphone), Remembered::allowed);
    EXPECT_EQ(run.remembered(clipboard_read), Remembered::denied);
    EXPECT_EQ(run.remembered(notifications), Remembered::nothing);
    run.remember({microphone}, false);
    EXPECT_EQ(run.remembered(camera), Remembered::allowed);
    EXPECT_EQ(run.remembered(microphone), Remembered::denied);
}

}  // namespace
}  // namespace ventarol::shell
