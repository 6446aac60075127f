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

    // Any thread. Each returns false once the loop has stopped.
    bool start(std::shared_ptr<Transfer> transfer);
    bool cancel(std::shared_ptr<Transfer> transfer);

    // Any thread: makes run() fail what is pending and return.
    void stop();

    // Any thread: an easy handle for a new transfer, one that an earlier transfer gave back if
    // any (its options reset, its caches kept), else a new one; null when libcurl cannot make
    // one.
    EasyHandle easy_handle(const CurlApi& api);
    // Any thread: takes back the handle of a transfer that has ended and is out of the multi
    // handle; a few are kept.
    void give_back(EasyHandle easy);

    // I/O thread: resumes `waiting` once this turn of the loop has handed over all that libcurl
    // had, so that a small response whose head, body and end arrive together wakes its reader
    // once. It resumes on the pool, or, when `on_io_thread`, right here on the I/O thread, which
    // saves the reader a hop between threads; a loop that is stopping resumes everything on the
    // pool.
    void resume_later(std::coroutine_handle<> waiting, bool on_io_thread) {
        ready_.push_back(Ready{waiting, on_io_thread});
    }

    // The I/O thread's body.
    void run();

  private:
    enum class Op { start, cancel };
    struct Command {
        Op op;
        std::shared_ptr<Transfer> transfer;
    };
    struct Ready {
        std::coroutine_handle<> waiting;
        bool on_io_thread;
    };

    bool submit(Op op, std::shared_ptr<Transfer> transfer);
    void wake();  // with mutex_ held
    bool start_multi();
    bool take_commands(std::vector<Command>& into, bool wait);
    void apply(const Command& command);
    void finish_completed();
    void fail_everything(std::vector<Command>& queued);
    void resume_ready(bool stopping);

    base::async::ThreadPool& pool_;

    std::mutex mutex_;
    // Set by the I/O thread once, at the first command.
    const CurlApi* api_ = nullptr;
    MultiHandle multi_;
    // The I/O thread waits on it, not in libcurl, while no transfer runs.
    std::condition_variable commands_came_;
    bool waiting_for_commands_ = false;
    bool stopping_ = false;
    std::vector<Command> commands_;
    std::vector<EasyHandle> spare_handles_;

    // Transfers inside the multi handle, and coroutines to resume; I/O thread only.
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;
    std::vector<Ready> ready_;
};

}  // namespace ventarol::http::detail
