#include "http/io_loop.hpp"

#include <limits>
#include <utility>

#include "http/loop_core.hpp"
#include "http/transfer.hpp"

namespace ventarol::http {

namespace detail {

namespace {
// While transfers run, the I/O thread sleeps in libcurl until a socket is ready, libcurl's own
// next timer is due or a command wakes it: libcurl shortens this wait to its timers.
constexpr int kWaitForever = std::numeric_limits<int>::max();
// Easy handles kept for later transfers: a new handle costs a check about a tenth of its time.
constexpr std::size_t kSpareHandles = 4;
}  // namespace

LoopCore::LoopCore(base::async::ThreadPool& pool) : pool_(pool) {}

LoopCore::~LoopCore() = default;

bool LoopCore::start(std::shared_ptr<Transfer> transfer) {
    return submit(Op::start, std::move(transfer));
}
bool LoopCore::cancel(std::shared_ptr<Transfer> transfer) {
    return submit(Op::cancel, std::move(transfer));
}

bool LoopCore::submit(Op op, std::shared_ptr<Transfer> transfer) {
    std::lock_guard lock(mutex_);
    if (stopping_) {
        return false;
    }
    commands_.push_back(Command{op, std::move(transfer)});
    wake();
    return true;
}

EasyHandle LoopCore::easy_handle(const CurlApi& api) {
    {
        std::lock_guard lock(mutex_);
        if (!spare_handles_.empty()) {
            EasyHandle easy = std::move(spare_handles_.back());
            spare_handles_.pop_back();
            return easy;
        }
    }
    return EasyHandle(api.easy_init(), {&api});
}

void LoopCore::give_back(EasyHandle easy) {
    // Every option goes back to its default, so that nothing of one request (URL, headers,
    // proxy, callbacks and their data) reaches the next; done outside the lock.
    easy.get_deleter().api->easy_reset(easy.get());
    std::lock_guard lock(mutex_);
    if (!stopping_ && spare_handles_.size() < kSpareHandles) {
        spare_handles_.push_back(std::move(easy));
    }
}

void LoopCore::stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake();
}

// A thread that queues a command while it drives the loop itself takes it in before it waits
// again, so only another driver is woken.
void LoopCore::wake() {
    if (driver_ == Driver::none) {
        if (io_thread_waiting_) {
            commands_came_.notify_one();
        }
    } else if (multi_ && driver_thread_ != std::this_thread::get_id()) {
        api_->multi_wakeup(multi_.get());
    }
}

void LoopCore::become_driver(Driver driver) {
    driver_ = driver;
    driver_thread_ = std::this_thread::get_id();
    handed_over_ = false;
}

// What the driver leaves (transfers in flight, queued commands, a stop) goes to the I/O thread.
void LoopCore::stop_driving() {
    driver_ = Driver::none;
    driver_thread_ = {};
    handed_over_ = !active_.empty();
    if (io_thread_waiting_ && (handed_over_ || stopping_ || !commands_.empty())) {
        commands_came_.notify_one();
    }
}

// The multi handle is made when the first command comes, not with the loop: a run of the program
// that makes no request never loads libcurl. The command's transfer was built from the loaded
// table, so libcurl is set up by then.
bool LoopCore::start_multi() {
    const auto api = curl_api();
    MultiHandle multi(api ? (*api)->multi_init() : nullptr, {api ? *api : nullptr});
    if (!multi) {
        stopping_ = true;  // every later request fails at once
        return false;
    }
    api_ = *api;
    multi_ = std::move(multi);
    return true;
}

// With no transfer to drive, the thread sleeps until a command comes or a caller hands over
// transfers: there is nothing for libcurl to wait for, and no timer of ours wakes an idle
// program.
void LoopCore::run() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            io_thread_waiting_ = true;
            commands_came_.wait(lock, [this] {
                return driver_ == Driver::none && (stopping_ || handed_over_ || !commands_.empty());
            });
            io_thread_waiting_ = false;
            if (stopping_) {
                break;
            }
            become_driver(Driver::io_thread);
        }
        drive(nullptr);
    }
    // Nobody drives any more, and nobody will: the loop has stopped.
    std::vector<Command> queued;
    {
        std::lock_guard lock(mutex_);
        queued.swap(commands_);
    }
    fail_everything(queued);
}

bool LoopCore::take_over() {
    std::lock_guard lock(mutex_);
    if (driver_ != Driver::none || stopping_ || handed_over_) {
        return false;
    }
    become_driver(Driver::caller);
    return true;
}

void LoopCore::drive_until(const std::atomic<bool>& done) {
    drive(&done);
}

void LoopCore::wake_caller() {
    std::lock_guard lock(mutex_);
    if (driver_ == Driver::caller) {
        wake();
    }
}

// The driver's turns, until no transfer runs and no command waits, the loop stops or `done` is
// set; then the driver's part is given back. A failure of the multi handle itself (out of
// memory, a failed wake-up socket...) stops the loop, as trying again would spin: what is in
// flight or queued fails, and so does every later request.
void LoopCore::drive(const std::atomic<bool>* done) {
    std::vector<Command> commands;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            const bool finished = done != nullptr && done->load(std::memory_order_acquire);
            if (stopping_ || finished || (active_.empty() && commands_.empty()) ||
                (!multi_ && !start_multi())) {
                stop_driving();
                return;
            }
            commands.swap(commands_);
        }
        for (const auto& command : commands) {
            apply(command);
        }
        commands.clear();

        int running = 0;
        CURLMcode code = api_->multi_perform(multi_.get(), &running);
        finish_completed();
        resume_ready(false);
        if (code == CURLM_OK && !active_.empty() &&
            !(done != nullptr && done->load(std::memory_order_acquire))) {
            // A command from another thread calls multi_wakeup, so the wait returns at once;
            // one queued by a coroutine resumed just now is taken in first.
            bool queued = false;
            {
                std::lock_guard lock(mutex_);
                queued = !commands_.empty();
            }
            if (!queued) {
                code = api_->multi_poll(multi_.get(), nullptr, 0, kWaitForever, nullptr);
            }
        }
        if (code != CURLM_OK) {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            stop_driving();
            return;
        }
    }
}

void LoopCore::apply(const Command& command) {
    CURL* easy = command.transfer->easy();
    switch (command.op) {
        case Op::start:
            if (const auto added = api_->multi_add_handle(multi_.get(), easy); added != CURLM_OK) {
                command.transfer->on_done(CURLE_FAILED_INIT);
                return;
            }
            active_.emplace(easy, command.transfer);
            return;
        case Op::cancel:
            if (active_.erase(easy) > 0) {
                api_->multi_remove_handle(multi_.get(), easy);
            }
            return;
    }
}

void LoopCore::finish_completed() {
    int left = 0;
    while (CURLMsg* message = api_->multi_info_read(multi_.get(), &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        const auto found = active_.find(easy);
        if (found == active_.end()) {
            continue;
        }
        auto transfer = std::move(found->second);
        active_.erase(found);
        api_->multi_remove_handle(multi_.get(), easy);
        transfer->on_done(result);
    }
}

// The loop is stopping: whatever is still in flight or queued ends with an error.
void LoopCore::fail_everything(std::vector<Command>& queued) {
    for (auto& [easy, transfer] : active_) {
        api_->multi_remove_handle(multi_.get(), easy);
        transfer->on_done(CURLE_ABORTED_BY_CALLBACK);
    }
    active_.clear();
    for (const auto& command : queued) {
        if (command.op == Op::start) {
            command.transfer->on_done(CURLE_ABORTED_BY_CALLBACK);
        }
    }
    queued.clear();
    resume_ready(true);
}

// A coroutine resumed here may start or drop requests, which only queues commands: libcurl's
// callbacks, which alone make coroutines ready, run only inside multi_perform.
void LoopCore::resume_ready(bool stopping) {
    std::vector<Ready> ready;
    ready.swap(ready_);
    for (const auto& [waiting, on_driver] : ready) {
        if (on_driver && !stopping) {
            waiting.resume();
        } else {
            pool_.post([waiting] { waiting.resume(); });
        }
    }
}

}  // namespace detail

IoLoop::IoLoop(base::async::ThreadPool& pool)
    : core_(std::make_shared<detail::LoopCore>(pool)), thread_([core = core_] { core->run(); }) {}

IoLoop::~IoLoop() {
    core_->stop();
    thread_.join();
}

}  // namespace ventarol::http
