#pragma once

#include <optional>
#include <string>

namespace ventarol::platform {

// The value of the environment variable `name`, or nullopt when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

}  // namespace ventarol::platform
