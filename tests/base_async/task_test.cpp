/*
 * Checks lazy coroutine tasks and the ways to run them: awaiting one from another, blocking a
 * thread until one ends, and detaching one onto a thread pool. A task does nothing until awaited,
 * and its frame owns its arguments, which several tests observe through a weak_ptr. Pool tests put
 * the pool in an inner scope, because its destructor finishes the queued work and joins the
 * threads before results are read.
 */
#include "base/async/task.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/error.hpp"

namespace ventarol::base::async {
namespace {

using base::Result;

Task<Result<int>> parse_digit(char c) {
    if (c < '0' || c > '9') {
        co_return base::fail(std::string("not a digit: ") + c);
    }
    co_return c - '0';
}

// The text is taken by value so that it lives in the coroutine frame across the awaits. An empty
// text runs no iteration and yields 0, which is why "" and "7" add up to 7.
Task<Result<int>> parse_number(std::string text) {
    int value = 0;
    for (const char c : text) {
        auto digit = co_await parse_digit(c);
        if (!digit) {
            co_return std::unexpected(digit.error());
        }
        // For "12" the value goes from 0 to 1, then to 1 * 10 + 2 = 12.
        value = value * 10 + *digit;
    }
    co_return value;
}

Task<Result<int>> sum_of(std::string a, std::string b) {
    auto left = co_await parse_number(std::move(a));
    if (!left) {
        co_return left;
    }
    // The right side is not started until the left has succeeded, so with two bad inputs the left
    // error would be the one reported.
    auto right = co_await parse_number(std::move(b));
    if (!right) {
        co_return right;
    }
    co_return *left + *right;
}

TEST(Task, ValuesAndErrorsFlowThroughNestedAwaits) {
    struct Case {
        std::string a, b;
        Result<int> expected;
    };
    const std::vector<Case> cases{
        {"12", "30", 42},
        {"", "7", 7},
        {"1x", "2", base::fail("not a digit: x")},
        {"1", "-2", base::fail("not a digit: -")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(block_on(sum_of(c.a, c.b)), c.expected) << c.a << " + " << c.b;
    }
}

TEST(Task, CarriesMoveOnlyValues) {
    auto make = []() -> Task<std::unique_ptr<int>> { co_return std::make_unique<int>(5); };
    // The coroutine reaches make through the closure, so the closure must outlive the run; the
    // named local does.
    auto outer = [&make]() -> Task<int> {
        auto inner = make();
        auto p = co_await inner;
        co_return *p + 1;
    };
    EXPECT_EQ(block_on(outer()), 6);
}

TEST(Task, StartsOnlyWhenAwaitedAndFreesAnUnstartedFrame) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    int runs = 0;
    {
        // The lambda captures nothing and takes parameters instead: the closure is a temporary
        // that is gone after this statement, while parameters are kept in the frame.
        auto task = [](std::shared_ptr<int> held, int& counter) -> Task<> {
            ++counter;
            ++*held;
            co_return;
        }(std::move(token), runs);
        EXPECT_EQ(runs, 0);
        EXPECT_FALSE(watch.expired());  // the frame holds the argument
    }
    EXPECT_EQ(runs, 0);
    // Destroying the unstarted task must also destroy the shared_ptr moved into its frame, the
    // last owner of the token.
    EXPECT_TRUE(watch.expired());
}

Task<int> one() {
    co_return 1;
}

Task<long> count_synchronously(long n) {
    long total = 0;
    for (long i = 0; i < n; ++i) {
        total += co_await one();
    }
    co_return total;
}

// Each await below completes at once; symmetric transfer must keep the stack flat.
TEST(Task, ManySynchronousAwaitsDoNotGrowTheStack) {
    EXPECT_EQ(block_on(count_synchronously(2'000'000)), 2'000'000);
}

TEST(ThreadPool, RunsQueuedJobsBeforeJoining) {
    std::atomic<int> ran{0};
    {
        ThreadPool pool(3);
        for (int i = 0; i < 200; ++i) {
            // Every tenth job (0, 10, up to 190) posts one more, so 200 + 20 = 220 must run. The
            // pool must therefore accept work from its own jobs even while its destructor drains
            // the queue.
            pool.post([&ran, &pool, i] {
                ran.fetch_add(1);
                if (i % 10 == 0) {
                    pool.post([&ran] { ran.fetch_add(1); });  // posted while draining
                }
            });
        }
    }
    EXPECT_EQ(ran.load(), 220);
}

Task<int> square_on(ThreadPool& pool, int n) {
    co_await pool.schedule();
    co_return n* n;
}

TEST(Spawn, ManyDetachedTasksRunOnThePoolAndFreeTheirFrames) {
    constexpr int kTasks = 500;
    std::mutex mutex;
    std::set<int> results;
    std::set<std::thread::id> threads;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    {
        ThreadPool pool(2);
        for (int i = 0; i < kTasks; ++i) {
            // The mutex and both sets are passed by reference, so they are declared outside the
            // pool's scope and outlive the detached tasks. The token is passed by value, which
            // gives each frame a share of it.
            spawn(pool,
                  [](ThreadPool& p, int n, std::mutex& m, std::set<int>& out,
                     std::set<std::thread::id>& seen, std::shared_ptr<int>) -> Task<> {
                      const int value = co_await square_on(p, n);
                      std::lock_guard lock(m);
                      out.insert(value);
                      seen.insert(std::this_thread::get_id());
                  }(pool, i, mutex, results, threads, token));
        }
        // With the local share dropped, only task frames can keep the token alive, so the weak_ptr
        // expires once they are all freed.
        token.reset();
    }
    // Squares of distinct non-negative numbers differ, so the set has one entry per task, and a
    // lost task shows as a smaller size. The largest is 499 * 499 = 249001.
    ASSERT_EQ(results.size(), static_cast<std::size_t>(kTasks));
    EXPECT_EQ(*results.rbegin(), (kTasks - 1) * (kTasks - 1));
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
    EXPECT_TRUE(watch.expired()) << "a finished detached task kept its frame";
}

TEST(BlockOn, WaitsForATaskThatEndsOnAnotherThread) {
    ThreadPool pool(2);
    const auto caller = std::this_thread::get_id();
    auto hop = [](ThreadPool& p) -> Task<std::thread::id> {
        co_await p.schedule();
        co_return std::this_thread::get_id();
    };
    EXPECT_NE(block_on(hop(pool)), caller);

    // The flag is a plain bool written on a pool thread, so the test relies on block_on returning
    // only after the task has ended.
    bool done = false;
    block_on([](ThreadPool& p, bool& flag) -> Task<> {
        co_await p.schedule();
        flag = true;
    }(pool, done));
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace ventarol::base::async
