#pragma once

#include <optional>
#include <string>

#include "base/async/task.hpp"
#include "base/error.hpp"
#include "commands/update_environment.hpp"
#include "http/io_loop.hpp"
#include "shell/app_handle.hpp"

namespace ventarol::commands {

// `verificar_atualizacao`: the version text of the available update, nullopt when there is
// none, or the error text of the updater construction or the check. Downloads nothing.
base::async::Task<base::Result<std::optional<std::string>>> verificar_atualizacao(
    shell::AppHandle app, http::LoopHandle loop, UpdateEnvironment environment);

}  // namespace ventarol::commands
