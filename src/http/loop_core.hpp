#pragma once

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/async/thread_pool.hpp"
#include "http/curl_api.hpp"

namespace ventarol::http::detail {

class Transfer;

// The state of an IoLoop shared with its clients and responses. Other threads hand transfers
// over as commands; only the loop's driver touches the multi handle and the transfers in it.
// The driver is the I/O thread, or, while the I/O thread has nothing to do, a thread waiting
// in http::block_on, which then makes its own requests without handing them to another thread.
// There is at most one driver at a time.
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

    // Driver: resumes `waiting` once this turn of the loop has handed over all that libcurl had,
    // so that a small response whose head, body and end arrive together wakes its reader once.
    // It resumes on the pool, or, when `on_driver`, right here on the driving thread, which saves
    // the reader a hop between threads; a loop that is stopping resumes everything on the pool.
    void resume_later(std::coroutine_handle<> waiting, bool on_driver) {
        ready_.push_back(Ready{waiting, on_driver});
    }

    // The I/O thread's body.
    void run();

    // A thread about to wait for a task of its own (http::block_on): takes the driver's part if
    // nobody drives and no transfer is in flight, before the task makes its requests, so that
    // they wake no other thread. True when it did; the thread then calls drive_until().
    bool take_over();
    // The thread that took over drives the loop until `done` is set, no transfer is left or the
    // loop stops, then gives the part back; the I/O thread takes on what is left.
    void drive_until(const std::atomic<bool>& done);
    // Any thread, after setting the flag drive_until() watches: wakes the driver from its wait
    // in libcurl when it is another thread in block_on.
    void wake_caller();

  private:
    enum class Op { start, cancel };
    struct Command {
        Op op;
        std::shared_ptr<Transfer> transfer;
    };
    struct Ready {
        std::coroutine_handle<> waiting;
        bool on_driver;
    };
    enum class Driver { none, io_thread, caller };

    bool submit(Op op, std::shared_ptr<Transfer> transfer);
    void wake();                        // with mutex_ held
    void become_driver(Driver driver);  // with mutex_ held
    void stop_driving();                // with mutex_ held
    bool start_multi();                 // with mutex_ held
    void drive(const std::atomic<bool>* done);
    void apply(const Command& command);
    void finish_completed();
    void fail_everything(std::vector<Command>& queued);
    void resume_ready(bool stopping);

    base::async::ThreadPool& pool_;

    std::mutex mutex_;
    // Set by the first driver once, at the first command.
    const CurlApi* api_ = nullptr;
    MultiHandle multi_;
    // The I/O thread waits on it, not in libcurl, while no transfer runs or another thread
    // drives.
    std::condition_variable commands_came_;
    bool io_thread_waiting_ = false;
    Driver driver_ = Driver::none;
    std::thread::id driver_thread_;
    // A caller stopped driving with transfers still in flight: the I/O thread goes on with them.
    bool handed_over_ = false;
    bool stopping_ = false;
    std::vector<Command> commands_;
    std::vector<EasyHandle> spare_handles_;

    // Transfers inside the multi handle, and coroutines to resume; driver only.
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;
    std::vector<Ready> ready_;
};

}  // namespace ventarol::http::detail
