#pragma once

#include "base/async/task.hpp"
#include "base/error.hpp"
#include "commands/update_environment.hpp"
#include "http/io_loop.hpp"
#include "shell/app_handle.hpp"

namespace ventarol::commands {

// `instalar_atualizacao`: checks, downloads the package into memory, verifies its signature and
// hands it to the installer. Completes with nothing when there is no update, or with the error
// text of the first step that fails; after a successful installation it does not complete
// (the process ends or the application restarts).
base::async::Task<base::Result<void>> instalar_atualizacao(shell::AppHandle app,
                                                           http::LoopHandle loop,
                                                           UpdateEnvironment environment);

}  // namespace ventarol::commands
