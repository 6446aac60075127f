#pragma once

#include <functional>

namespace ventarol::shell::gtk {

// Runs `fn` on the thread that runs the default main context: at once when called there,
// otherwise queued to it. Safe from any thread.
void invoke_on_main(std::function<void()> fn);

// Queues `fn` to the default main context, also when called on its thread.
void post_to_main(std::function<void()> fn);

}  // namespace ventarol::shell::gtk
