#pragma once

// The web engine's sandbox (bubblewrap) for the program's web processes.
//
// Where the sandbox cannot start (no bubblewrap, or user namespaces turned off), the engine's web
// processes would die at once and leave a blank window; running them unconfined without a word
// would drop a protection the user never learns is missing. So the program checks first and, when
// the check fails, asks: close (the default), or go on without the protection for this run only.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/process_wait.hpp"

namespace ventarol::shell::gtk {

// Whether a sandbox like the engine's can be started on this machine: the check starts when the
// probe is made and is answered later, so that it runs while the caller does other work (GTK's
// start-up). A check not asked for is waited for when the probe goes.
class SandboxProbe {
  public:
    SandboxProbe();

    // Waits for the check; true when the sandbox started. Asked once.
    bool starts();

  private:
    std::unique_ptr<platform::StartedProgram> check_;  // none: it could not be started
};

// Tells the user that the sandbox cannot start and asks whether to go on without it this time;
// true when they chose to.
bool run_without_sandbox_agreed();

// Turns the sandbox on for `context`'s web processes, with `writable` (folders that exist) as
// the only ones they may write to.
void confine_web_processes(WebKitWebContext* context, const std::vector<std::string>& writable);

}  // namespace ventarol::shell::gtk
