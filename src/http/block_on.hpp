#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "base/async/task.hpp"
#include "http/io_loop.hpp"

namespace ventarol::http {

namespace detail {

// How block_on's thread waits: while the loop has nothing else in flight, it drives the loop
// itself, so that the task's requests are made and answered on this thread; else, or once its
// own transfers are done, it sleeps until the task has ended.
class DrivingWait final : public base::async::Completion {
  public:
    explicit DrivingWait(std::shared_ptr<LoopCore> core);
    ~DrivingWait();

    DrivingWait(const DrivingWait&) = delete;
    DrivingWait& operator=(const DrivingWait&) = delete;

    void raise() override;
    void wait() override;

  private:
    std::shared_ptr<LoopCore> core_;
    bool driving_ = false;
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::condition_variable raised_;
    bool raised_flag_ = false;
};

}  // namespace detail

// Runs `task` to its end, as base::async::block_on does, and returns its value; meanwhile the
// calling thread drives the loop's transfers itself if the I/O thread has none, which spares
// each request of the task two hops between threads. The task's short steps after a head or a
// body's end then run on this thread. Meant for tools and tests; never call it on the GUI
// thread.
template <class T>
T block_on(LoopHandle loop, base::async::Task<T> task) {
    detail::DrivingWait wait(loop.core());
    return base::async::block_on(std::move(task), wait);
}

}  // namespace ventarol::http
