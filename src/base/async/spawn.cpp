#include <coroutine>
#include <exception>
#include <utility>

#include "base/async/task.hpp"

namespace ventarol::base::async {

namespace {

// A coroutine that starts at once and frees its own frame at the end; nobody holds a handle.
struct Detached {
    struct promise_type {
        Detached get_return_object() const noexcept { return {}; }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        [[noreturn]] void unhandled_exception() const noexcept { std::terminate(); }
    };
};

Detached run_detached(ThreadPool& pool, Task<void> task) {
    co_await pool.schedule();
    co_await std::move(task);
}

}  // namespace

void spawn(ThreadPool& pool, Task<void> task) {
    run_detached(pool, std::move(task));
}

}  // namespace ventarol::base::async
