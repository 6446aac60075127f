#pragma once

#include <condition_variable>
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

    // Any thread: an easy handle for a new transfer, one that an earlier transfer gave back if
    // any (its options reset, its caches kept), else a new one; null when libcurl cannot make
    // one.
    EasyHandle easy_handle(const CurlApi& api);
    // Any thread: takes back the handle of a transfer that has ended and is out of the multi
    // handle; a few are kept.
    void give_back(EasyHandle easy);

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

    base::async::ThreadPool& pool_;

    std::mutex mutex_;
    // Set by the I/O thread once, at the first command.
    const CurlApi* api_ = nullptr;
    MultiHandle multi_;
    std::condition_variable first_command_;
    bool stopping_ = false;
    std::vector<Command> commands_;
    std::vector<EasyHandle> spare_handles_;

    // Transfers inside the multi handle; I/O thread only.
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;
};

}  // namespace ventarol::http::detail
