#pragma once

// The program's handler of page command calls: `versao_app` answered at once, the two update
// commands run as command tasks on the task runtime.

#include "base/async/thread_pool.hpp"
#include "commands/update_environment.hpp"
#include "http/io_loop.hpp"
#include "settings/names.hpp"
#include "shell/command.hpp"

namespace ventarol::commands {

using settings::kCheckCommand;
using settings::kInstallCommand;
using settings::kVersionCommand;

// Usable as a shell::CommandHandler. Keeps no state between calls; `pool` must outlive every
// task it starts, and `loop` every call of the dispatcher (the tasks need not finish first).
class Dispatcher {
  public:
    Dispatcher(base::async::ThreadPool& pool, http::IoLoop& loop,
               UpdateEnvironment environment = {});

    // Returns true when the name is one of the three commands (compared byte for byte): the
    // call has then been answered or taken over by a task that answers it. Returns false
    // without answering for any other name.
    bool operator()(shell::CommandCall& call) const;

  private:
    base::async::ThreadPool* pool_;
    http::IoLoop* loop_;
    UpdateEnvironment environment_;
};

}  // namespace ventarol::commands
