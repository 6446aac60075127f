// The main thread's jobs around the end of the event loop: before it, work of other threads
// runs on the loop's thread; after it, none runs anywhere, a waiter is let go, and a hold taken
// while the loop ran keeps the end waiting.

#include "shell/gtk/main_thread.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace ventarol::shell::gtk {
namespace {

using namespace std::chrono_literals;

// Runs the default main context on this thread until `done` is ready.
template <class T>
T run_loop_until(std::future<T>& done) {
    while (done.wait_for(0s) != std::future_status::ready) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(1ms);
    }
    return done.get();
}

TEST(MainThreadTest, JobsOfOtherThreadsRunOnTheLoopThreadUntilClosedThenNowhere) {
    auto main = MainThread::make();
    const auto loop_thread = std::this_thread::get_id();

    std::atomic<int> ran_on_loop = 0;
    std::atomic<int> ran_elsewhere = 0;
    auto record = [&] {
        ++(std::this_thread::get_id() == loop_thread ? ran_on_loop : ran_elsewhere);
    };
    auto before = std::async(std::launch::async, [&] {
        return main->invoke(record) && main->post(record) && main->run_and_wait(record);
    });
    EXPECT_TRUE(run_loop_until(before));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(ran_on_loop, 3);

    // One job queued while open, still waiting when the loop ends: it must not run later.
    auto queued = std::async(std::launch::async, [&] { return main->post(record); });
    EXPECT_TRUE(queued.get());
    main->close();
    EXPECT_FALSE(main->invoke(record));
    auto after = std::async(std::launch::async, [&] {
        return main->invoke(record) || main->post(record) || main->run_and_wait(record);
    });
    EXPECT_FALSE(after.get());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(ran_on_loop, 3);
    EXPECT_EQ(ran_elsewhere, 0);
}

TEST(MainThreadTest, AWaiterWhoseJobNeverRanIsLetGoWhenTheLoopEnds) {
    auto main = MainThread::make();
    std::atomic<bool> ran = false;
    auto waiter =
        std::async(std::launch::async, [&] { return main->run_and_wait([&] { ran = true; }); });
    // The loop never turns again; the waiter is released by the close alone.
    EXPECT_EQ(waiter.wait_for(200ms), std::future_status::timeout);
    main->close();
    EXPECT_FALSE(waiter.get());
    EXPECT_FALSE(ran);
}

TEST(MainThreadTest, AHoldKeepsTheLoopsEndWaitingAndNoneIsGivenAfterIt) {
    auto main = MainThread::make();
    std::promise<void> release;
    std::promise<void> holding;
    auto holder = std::async(std::launch::async, [&] {
        auto hold = main->hold_open();
        const bool held = hold.owns_lock();
        holding.set_value();
        release.get_future().wait();
        return held;
    });
    holding.get_future().wait();
    auto closing = std::async(std::launch::async, [&] { main->close(); });
    EXPECT_EQ(closing.wait_for(200ms), std::future_status::timeout);
    EXPECT_FALSE(main->closed());
    release.set_value();
    EXPECT_TRUE(holder.get());
    closing.get();
    EXPECT_TRUE(main->closed());
    EXPECT_FALSE(main->hold_open().owns_lock());
}

}  // namespace
}  // namespace ventarol::shell::gtk
