#pragma once

// How a command's outcome becomes the result that the page receives: success values as JSON
// text, error texts as JSON strings, unchanged.

#include <optional>
#include <string>

#include "base/error.hpp"
#include "shell/command.hpp"

namespace ventarol::commands {

// An optional text: null when absent, else a JSON string.
shell::CommandResult encode_outcome(const base::Result<std::optional<std::string>>& outcome);

// An empty outcome: null.
shell::CommandResult encode_outcome(const base::Result<void>& outcome);

}  // namespace ventarol::commands
