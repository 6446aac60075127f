#pragma once

#include <optional>
#include <string>

namespace ventarol::platform {

// The value of the environment variable `name`, or nullopt when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

// POSIX: sets `name` to `value` for this process and the helper processes its libraries start,
// unless the environment already sets it (the user's own choice stands). The programs this
// program starts itself (run_and_wait, launch, open_outside, replace_process_with) are given the
// environment as it was before the first such call. Call only before any thread starts: the
// environment is not safe to change while other threads may read it.
void set_variable_for_this_process(const std::string& name, const std::string& value);

// POSIX: the environment for the programs this program starts: the one the process had before
// set_variable_for_this_process first changed it. Ready-made, so that a child between fork and
// exec may use it.
char* const* environment_for_programs();

}  // namespace ventarol::platform
