#pragma once

#include <memory>
#include <thread>

#include "base/async/thread_pool.hpp"

namespace ventarol::http {

namespace detail {
class LoopCore;
}

// Owns libcurl's multi handle and the one I/O thread that drives every transfer started through
// it. A request's short steps resume on the I/O thread (after Client::get and Response::read_all,
// see there); coroutines waiting for a body in a sink of their own resume on `pool`, as does
// everything once the loop stops. While the I/O thread has no transfer, a thread waiting in
// http::block_on (block_on.hpp) drives the loop in its stead: for that while, "the I/O thread"
// here and in the client's comments is that thread. The pool must outlive the loop. Destroying
// the loop stops the I/O thread; requests still pending complete with an error.
class IoLoop {
  public:
    explicit IoLoop(base::async::ThreadPool& pool);
    ~IoLoop();

    IoLoop(const IoLoop&) = delete;
    IoLoop& operator=(const IoLoop&) = delete;

    // Shared with the clients and responses made from this loop, which may outlive it.
    const std::shared_ptr<detail::LoopCore>& core() const { return core_; }

  private:
    std::shared_ptr<detail::LoopCore> core_;
    std::thread thread_;
};

// What work that may outlive an IoLoop holds on to instead of the loop itself: the loop's shared
// state. Once the loop has stopped, requests made through the handle fail at once with the
// client's send error. Tasks take one when they are made, while the loop is surely alive.
class LoopHandle {
  public:
    // Implicit, so that a loop can be passed wherever a handle is taken.
    LoopHandle(const IoLoop& loop) : core_(loop.core()) {}

    const std::shared_ptr<detail::LoopCore>& core() const { return core_; }

  private:
    std::shared_ptr<detail::LoopCore> core_;
};

}  // namespace ventarol::http
