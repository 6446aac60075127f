#pragma once

// Lazy coroutine tasks. A Task starts when it is awaited; when it ends, the awaiting coroutine
// resumes straight from the task's final suspend point (symmetric transfer), or simply goes on
// if the task ended before the awaiter had suspended. Errors travel as values (base::Result); an
// exception escaping a task ends the process.

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <exception>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/async/thread_pool.hpp"

namespace ventarol::base::async {

template <class T = void>
class Task;

namespace detail {

// The end of a task and the suspension of its awaiter race when the task finishes on another
// thread; whichever comes second continues the awaiter. A task that ends before its awaiter has
// suspended lets the awaiter go on without suspending at all, so a loop of awaits that complete
// at once keeps a flat stack even where the compiler does not turn the transfer into a tail call.
struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::atomic<bool> other_side_done{false};

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> done) const noexcept {
            auto& promise = done.promise();
            if (promise.other_side_done.exchange(true, std::memory_order_acq_rel)) {
                return promise.continuation;  // the awaiter is suspended: continue it here
            }
            return std::noop_coroutine();  // the awaiter has not suspended yet and goes on itself
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    [[noreturn]] void unhandled_exception() const noexcept { std::terminate(); }
};

template <class T>
struct Promise : PromiseBase {
    std::optional<T> value;

    Task<T> get_return_object() noexcept;
    void return_value(T v) { value.emplace(std::move(v)); }
    T take() { return std::move(*value); }
};

template <>
struct Promise<void> : PromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() const noexcept {}
    void take() const noexcept {}
};

}  // namespace detail

// A lazy, move-only coroutine producing a T. Await it once; destroying it frees the frame.
template <class T>
class [[nodiscard]] Task {
  public:
    using promise_type = detail::Promise<T>;

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    class Awaiter {
      public:
        explicit Awaiter(std::coroutine_handle<promise_type> task) noexcept : task_(task) {}
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> waiting) const noexcept {
            auto& promise = task_.promise();
            promise.continuation = waiting;
            task_.resume();
            // False when the task has already ended: the awaiter then goes on at once.
            return !promise.other_side_done.exchange(true, std::memory_order_acq_rel);
        }
        T await_resume() const { return task_.promise().take(); }

      private:
        std::coroutine_handle<promise_type> task_;
    };

    Awaiter operator co_await() & noexcept { return Awaiter{handle_}; }
    Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }

  private:
    friend promise_type;
    explicit Task(std::coroutine_handle<promise_type> handle) noexcept : handle_(handle) {}

    void reset() noexcept {
        if (handle_) {
            std::exchange(handle_, {}).destroy();
        }
    }

    std::coroutine_handle<promise_type> handle_;
};

template <class T>
Task<T> detail::Promise<T>::get_return_object() noexcept {
    return Task<T>{std::coroutine_handle<Promise<T>>::from_promise(*this)};
}
inline Task<void> detail::Promise<void>::get_return_object() noexcept {
    return Task<void>{std::coroutine_handle<Promise<void>>::from_promise(*this)};
}

// Starts `task` on a thread of `pool` and lets it run on its own: nothing waits for it, and its
// frame is freed when it completes. The pool must outlive the task.
void spawn(ThreadPool& pool, Task<void> task);

// How the thread in block_on spends the wait for its task: raise() comes once, from the thread
// that ends the task (maybe the waiting thread itself), and wait() returns once it has come.
// The object must stay valid until wait() has returned.
class Completion {
  public:
    virtual void raise() = 0;
    virtual void wait() = 0;

  protected:
    ~Completion() = default;
};

namespace detail {

// A flag that one thread raises and another sleeps until it sees.
class Signal final : public Completion {
  public:
    void raise() override {
        // Notify while holding the lock: the waiter may destroy the Signal as soon as it sees
        // the flag, and it cannot see it before the lock is released.
        std::lock_guard lock(mutex_);
        raised_ = true;
        changed_.notify_all();
    }
    void wait() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return raised_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool raised_ = false;
};

// The frame that block_on drives: it awaits the task and raises the signal at its end.
class BlockingFrame {
  public:
    struct promise_type {
        Completion* done = nullptr;

        BlockingFrame get_return_object() noexcept {
            return BlockingFrame{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        auto final_suspend() const noexcept {
            struct RaiseSignal {
                bool await_ready() const noexcept { return false; }
                void await_suspend(std::coroutine_handle<promise_type> self) const noexcept {
                    self.promise().done->raise();
                }
                void await_resume() const noexcept {}
            };
            return RaiseSignal{};
        }
        void return_void() const noexcept {}
        [[noreturn]] void unhandled_exception() const noexcept { std::terminate(); }
    };

    BlockingFrame(BlockingFrame&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    BlockingFrame(const BlockingFrame&) = delete;
    BlockingFrame& operator=(const BlockingFrame&) = delete;
    BlockingFrame& operator=(BlockingFrame&&) = delete;
    ~BlockingFrame() {
        if (handle_) {
            handle_.destroy();
        }
    }

    void run_and_wait(Completion& done) {
        handle_.promise().done = &done;
        handle_.resume();
        done.wait();
    }

  private:
    explicit BlockingFrame(std::coroutine_handle<promise_type> handle) noexcept : handle_(handle) {}
    std::coroutine_handle<promise_type> handle_;
};

template <class T>
BlockingFrame await_into(Task<T> task, std::optional<T>& out) {
    out.emplace(co_await std::move(task));
}
inline BlockingFrame await_void(Task<void> task) {
    co_await std::move(task);
}

}  // namespace detail

// Runs `task` to completion and returns its value. The calling thread starts the task and then
// spends the wait in `done`, wherever the task ends (a pool thread, the HTTP client's
// completion...).
template <class T>
T block_on(Task<T> task, Completion& done) {
    if constexpr (std::is_void_v<T>) {
        detail::await_void(std::move(task)).run_and_wait(done);
    } else {
        std::optional<T> result;
        detail::await_into(std::move(task), result).run_and_wait(done);
        return std::move(*result);
    }
}

// The same, sleeping until the task has ended. Meant for tools and tests; never call it on the
// GUI thread.
template <class T>
T block_on(Task<T> task) {
    detail::Signal done;
    return block_on(std::move(task), done);
}

}  // namespace ventarol::base::async
