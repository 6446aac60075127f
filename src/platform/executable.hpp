#pragma once

// The path of the running program's executable file.

#include <filesystem>

#include "base/error.hpp"

namespace ventarol::platform {

// Fails with the system's text for the failure, e.g. "No such file or directory (os error 2)".
base::Result<std::filesystem::path> executable_path();

}  // namespace ventarol::platform
