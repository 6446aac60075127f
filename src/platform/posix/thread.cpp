/*
 * Runs one job on a new pthread with a chosen stack size and blocks until it returns. The
 * ThreadStart lives on the caller's stack and is passed by pointer, so the join in run_on_thread
 * is what keeps it alive for thread_main.
 */
#include "platform/thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <string>

namespace ventarol::platform {

namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> job;
};

void* thread_main(void* arg) {
    auto* start = static_cast<ThreadStart*>(arg);
    // Naming is cosmetic (it shows in fatal notices and tools); a failure changes nothing.
    (void)pthread_setname_np(pthread_self(), start->name.c_str());
    start->job();
    return nullptr;
}

// Lets unique_ptr destroy the attributes on the return paths after a successful init; their
// storage stays on the stack.
struct AttrDeleter {
    void operator()(pthread_attr_t* attr) const { pthread_attr_destroy(attr); }
};

}  // namespace

base::Result<void> run_on_thread(std::string_view name, std::size_t stack_size,
                                 std::function<void()> job) {
    pthread_attr_t attr_storage;
    if (const int rc = pthread_attr_init(&attr_storage); rc != 0) {
        return base::fail(std::strerror(rc));
    }
    const std::unique_ptr<pthread_attr_t, AttrDeleter> attr{&attr_storage};
    if (const int rc = pthread_attr_setstacksize(attr.get(), stack_size); rc != 0) {
        return base::fail(std::strerror(rc));
    }
    // Linux allows 16 bytes for a thread name including the terminator, and pthread_setname_np
    // rejects a longer one instead of cutting it.
    ThreadStart start{std::string{name.substr(0, 15)}, std::move(job)};
    pthread_t thread;
    if (const int rc = pthread_create(&thread, attr.get(), thread_main, &start); rc != 0) {
        return base::fail(std::strerror(rc));
    }
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace ventarol::platform
