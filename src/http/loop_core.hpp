#pragma once

#include <condition_variable>
#include <coroutine>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/async/thread_pool.hpp"
#include "http/curl_api.hpp"

namespace ventarol::http::detail {

class Transfer;

// The state of an IoLoop shared with its clients and responses. Other threads hand transfers
// over as commands; only the I/O thread touches the multi handle and the transfers in it.
class LoopCore {
  public:
    explicit LoopCore(base::async::ThreadPool& pool);
    ~LoopCore();

    LoopCore(const LoopCore&) = delete;
    LoopCore& operator=(const LoopCore&) = delete;

    base::async::ThreadPool& pool() const { return pool_; }

    // Any thread. Each returns false once the loop has stopped.
    bool start(std::shared_ptr<Transfer> transfer);
    bool unpause(std::shared_ptr<Transfer> transfer);
    bool cancel(std::shared_ptr<Transfer> transfer);

    // Any thread: makes run() fail what is pending and return.
    void stop();

    // I/O thread: resumes `waiting` once this turn of the loop has handed over all that libcurl
    // had, so that a small response whose head, body and end arrive together wakes its reader
    // once instead of once for each. It resumes on the pool, or, when `on_io_thread`, right here
    // on the I/O thread, which saves the reader a hop between threads; a loop that is stopping
    // resumes everything on the pool.
    void resume_later(std::coroutine_handle<> waiting, bool on_io_thread) {
        ready_.push_back(Ready{waiting, on_io_thread});
    }

    // The I/O thread's body.
    void run();

  private:
    enum class Op { start, unpause, cancel };
    struct Command {
        Op op;
        std::shared_ptr<Transfer> transfer;
    };

    bool submit(Op op, std::shared_ptr<Transfer> transfer);
    void wake();  // with mutex_ held
    bool start_multi();
    bool take_commands(std::vector<Command>& into);
    void apply(const Command& command);
    void finish_completed();
    void fail_everything(std::vector<Command>& queued);
    void resume_ready(bool stopping);

    base::async::ThreadPool& pool_;

    std::mutex mutex_;
    // Set by the I/O thread once, at the first command.
    const CurlApi* api_ = nullptr;
    MultiHandle multi_;
    std::condition_variable first_command_;
    bool stopping_ = false;
    std::vector<Command> commands_;

    // Transfers inside the multi handle, and coroutines to resume; I/O thread only.
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;
    struct Ready {
        std::coroutine_handle<> waiting;
        bool on_io_thread;
    };
    std::vector<Ready> ready_;
};

}  // namespace ventarol::http::detail
