#include "shell/gtk/main_thread.hpp"

#include <glib.h>

#include <memory>

namespace ventarol::shell::gtk {

namespace {

using Job = std::function<void()>;

gboolean run_job(gpointer data) {
    (*static_cast<Job*>(data))();
    return G_SOURCE_REMOVE;
}

void free_job(gpointer data) {
    std::unique_ptr<Job>{static_cast<Job*>(data)};
}

}  // namespace

void invoke_on_main(std::function<void()> fn) {
    auto job = std::make_unique<Job>(std::move(fn));
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_job, job.release(), free_job);
}

void post_to_main(std::function<void()> fn) {
    auto job = std::make_unique<Job>(std::move(fn));
    g_idle_add_full(G_PRIORITY_DEFAULT, run_job, job.release(), free_job);
}

}  // namespace ventarol::shell::gtk
