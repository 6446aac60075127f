#pragma once

#include <string>
#include <string_view>

namespace ventarol::platform {

// The calling thread's name (SetThreadDescription and GetThreadDescription, which older Windows
// versions lack; there the thread has no name). Naming is cosmetic, so failures are ignored.
void set_current_thread_name(std::string_view name);
std::string current_thread_name();

}  // namespace ventarol::platform
