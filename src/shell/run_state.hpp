#pragma once

// What holds across the pages of a run, as one value: the user's act not yet spent and what the
// user answered to permission questions. A main window owns it and shares it with every window
// its pages open (a click in a page may open a window and send it elsewhere, and a permission
// answered in one window holds in the others). What a window knows of its own document is its
// PageState (page_state.hpp); decisions (web_decision.hpp) read both.

#include <map>
#include <vector>

#include "shell/web_decision.hpp"

namespace ventarol::shell {

class RunState {
  public:
    // The user pressed a button or a key in a view of the run's windows.
    void acted() { unused_act_ = true; }
    // The window received such input that no hand-out or question has spent yet.
    bool unused_act() const { return unused_act_; }
    // Spends the act when the decision says it takes it.
    void spend(const Decision& decided);

    // What the user answered about `kind` earlier in the run.
    Remembered remembered(PermissionKind kind) const;
    // The user answered the question about `kinds`.
    void remember(const std::vector<PermissionKind>& kinds, bool allowed);

  private:
    bool unused_act_ = false;
    std::map<PermissionKind, bool> allowed_;
};

}  // namespace ventarol::shell
