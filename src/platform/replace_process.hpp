#pragma once

// Replacing the running program with another start of a program, as a restart does.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os_error.hpp"

namespace ventarol::platform {

// Starts `program` with `arguments` (the program's own name first, as it will see it) in place
// of the running program. On POSIX the process image is replaced and every thread of this one
// ends. Windows has no such call: the program is started as a new process and this one then
// ends at once with status 0. Returns only when the program could not be started, with the
// system's error.
OsError replace_process_with(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments);

}  // namespace ventarol::platform
