#pragma once

// Threads with an explicit stack size and a name, for jobs that must not depend on the
// environment's default stack.

#include <cstddef>
#include <functional>
#include <string_view>

#include "base/error.hpp"

namespace ventarol::platform {

// Runs `job` on a new thread with `stack_size` bytes of stack and the given name (at most 15
// characters), and waits for it to end. Fails when the thread cannot be created.
base::Result<void> run_on_thread(std::string_view name, std::size_t stack_size,
                                 std::function<void()> job);

}  // namespace ventarol::platform
