#pragma once

// Waiting on a condition instead of a clock: a test asks for what it expects to see and polls
// for it, up to a generous limit, rather than sleeping for a time it hopes is long enough.

#include <chrono>
#include <thread>

namespace ventarol::test_support {

// Asks `done` every `step` until it returns true (true), or until `limit` has passed (false).
template <class Predicate>
bool wait_until(Predicate&& done, std::chrono::milliseconds limit,
                std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(step);
    }
    return true;
}

}  // namespace ventarol::test_support
