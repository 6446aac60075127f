#pragma once

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ventarol::base::async {

// A fixed set of worker threads that run posted jobs in order of posting.
// The destructor runs every job still queued (and those they post), then joins.
class ThreadPool {
  public:
    explicit ThreadPool(unsigned threads = 2);
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void post(std::function<void()> job);

    // `co_await pool.schedule()` continues the coroutine on one of the pool's threads.
    class ScheduleAwaiter {
      public:
        explicit ScheduleAwaiter(ThreadPool& pool) noexcept : pool_(pool) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) const {
            pool_.post([waiting] { waiting.resume(); });
        }
        void await_resume() const noexcept {}

      private:
        ThreadPool& pool_;
    };
    ScheduleAwaiter schedule() noexcept { return ScheduleAwaiter{*this}; }

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace ventarol::base::async
