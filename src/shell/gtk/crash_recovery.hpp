#pragma once

// What a window does when the web process under its page dies: the page's pending calls go
// unanswered, and the page is reloaded by itself once; a crash soon after a reload is left to
// the user, with a button in the notice bar (shell/crash_rule.hpp).

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/crash_rule.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/window_layout.hpp"

namespace ventarol::shell::gtk {

struct CrashHooks {
    // The page last shown (empty before the first).
    std::function<std::string()> page;
    // The page died: calls it still has pending must not be answered to what comes next.
    std::function<void()> page_lost;
};

class CrashRecovery {
  public:
    CrashRecovery(WebKitWebView* view, WindowLayout& layout, CrashHooks hooks);
    CrashRecovery(const CrashRecovery&) = delete;
    CrashRecovery& operator=(const CrashRecovery&) = delete;

  private:
    static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                              gpointer self);
    void crashed();
    void reload();

    WebKitWebView* view_;
    WindowLayout& layout_;
    CrashHooks hooks_;
    CrashRule rule_;
    SignalConnections signals_;
};

}  // namespace ventarol::shell::gtk
