#pragma once

// The main thread's jobs: work that other threads hand to the thread that runs the GTK event
// loop, because GTK and WebKit objects belong to it.
//
// The queue is open while the loop runs. Once the loop has ended it is closed: a job handed
// over afterwards, or still queued, never runs, neither here nor on the calling thread (where
// the default main context, no longer owned by the loop, would otherwise run it at once). Its
// captures, which may hold WebKit objects, are not destroyed off the main thread either: the
// process is ending and they go with it.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ventarol::shell::gtk {

class MainThread : public std::enable_shared_from_this<MainThread> {
  public:
    // The calling thread is the main thread: the one that runs the default main context.
    static std::shared_ptr<MainThread> make();

    MainThread(const MainThread&) = delete;
    MainThread& operator=(const MainThread&) = delete;

    bool is_current() const { return std::this_thread::get_id() == id_; }

    // Runs `fn` on the main thread: at once when called there, otherwise queued. Returns false,
    // without running it, once the queue is closed.
    bool invoke(std::function<void()> fn);

    // Queues `fn` for the main thread, also when called there. False once closed.
    bool post(std::function<void()> fn);

    // Runs `fn` on the main thread and waits until it has run. False, without running it, when
    // the queue is closed before it could run.
    bool run_and_wait(std::function<void()> fn);

    // Keeps the queue from closing while the caller finishes something that must not begin
    // once the loop has ended (starting the installer). Empty when already closed.
    std::unique_lock<std::mutex> hold_open();

    // Called on the main thread once the loop has returned; waits for a hold to be released.
    void close();

    bool closed() const;

    // Made only by make(): the queue must be shared, for its jobs keep it alive.
    class Passkey {
        friend class MainThread;
        Passkey() = default;
    };
    explicit MainThread(Passkey) : id_(std::this_thread::get_id()) {}

  private:
    struct Job;
    static int run_job(void* data);
    static void free_job(void* data);
    bool queue(std::function<void()> fn, bool run_here_if_current);
    void drop(std::function<void()> fn) const;

    const std::thread::id id_;
    std::mutex hold_;  // taken by close() and by hold_open()
    mutable std::mutex mutex_;
    std::condition_variable ran_or_closed_;
    bool closed_ = false;
};

}  // namespace ventarol::shell::gtk
