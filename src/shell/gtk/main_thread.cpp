#include "shell/gtk/main_thread.hpp"

#include <glib.h>

#include <utility>

namespace ventarol::shell::gtk {

// A queued job keeps the queue alive, so that it can tell whether it may still run.
struct MainThread::Job {
    std::shared_ptr<MainThread> owner;
    std::function<void()> fn;
};

std::shared_ptr<MainThread> MainThread::make() {
    return std::make_shared<MainThread>(Passkey{});
}

int MainThread::run_job(void* data) {
    auto& job = *static_cast<Job*>(data);
    if (!job.owner->closed()) {
        job.fn();
    }
    return G_SOURCE_REMOVE;
}

void MainThread::free_job(void* data) {
    std::unique_ptr<Job>{static_cast<Job*>(data)};
}

bool MainThread::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

// Off the main thread the job goes to the default main context as an idle source, never through
// g_main_context_invoke: once the loop has returned nobody owns the context, and invoke would
// run the job at once on the calling thread.
bool MainThread::queue(std::function<void()> fn, bool run_here_if_current) {
    if (run_here_if_current && is_current()) {
        if (closed()) {
            return false;
        }
        fn();
        return true;
    }
    std::lock_guard lock(mutex_);
    if (closed_) {
        drop(std::move(fn));
        return false;
    }
    auto job = std::make_unique<Job>(Job{shared_from_this(), std::move(fn)});
    g_idle_add_full(G_PRIORITY_DEFAULT, run_job, job.release(), free_job);
    return true;
}

// What a job captures may belong to the main thread (WebKit replies hold WebKit objects), so
// off that thread it is left to the end of the process instead of being destroyed here.
void MainThread::drop(std::function<void()> fn) const {
    if (is_current()) {
        return;
    }
    static_cast<void>(std::make_unique<std::function<void()>>(std::move(fn)).release());
}

bool MainThread::invoke(std::function<void()> fn) {
    return queue(std::move(fn), true);
}

bool MainThread::post(std::function<void()> fn) {
    return queue(std::move(fn), false);
}

bool MainThread::run_and_wait(std::function<void()> fn) {
    if (is_current()) {
        return queue(std::move(fn), true);
    }
    auto ran = std::make_shared<bool>(false);
    const bool queued = queue(
        [this, ran, fn = std::move(fn)] {
            fn();
            {
                std::lock_guard lock(mutex_);
                *ran = true;
            }
            ran_or_closed_.notify_all();
        },
        false);
    if (!queued) {
        return false;
    }
    std::unique_lock lock(mutex_);
    ran_or_closed_.wait(lock, [&] { return *ran || closed_; });
    return *ran;
}

std::unique_lock<std::mutex> MainThread::hold_open() {
    std::unique_lock hold(hold_);
    if (closed()) {
        return {};
    }
    return hold;
}

void MainThread::close() {
    const std::lock_guard hold(hold_);
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    ran_or_closed_.notify_all();
}

}  // namespace ventarol::shell::gtk
