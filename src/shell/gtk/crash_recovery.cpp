/*
 * Reacts to the death of the view's web process by asking CrashRule whether to reload at once or
 * leave it to the user. In both cases the page_lost hook runs first, before a new load can start,
 * and the layout shows a notice. The automatic reload and the notice's button share reload().
 */
#include "shell/gtk/crash_recovery.hpp"

#include <utility>

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kReloadedText = "A página parou de funcionar e foi recarregada.";
constexpr std::string_view kCrashedAgainText =
    "A página parou de funcionar de novo logo depois de ser recarregada.";
constexpr std::string_view kReloadButton = "Recarregar";

}  // namespace

CrashRecovery::CrashRecovery(WebKitWebView* view, WindowLayout& layout, CrashHooks hooks)
    : view_(view), layout_(layout), hooks_(std::move(hooks)) {
    signals_.connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);
}

void CrashRecovery::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                  gpointer self) {
    // A process ended through WebKit's API was stopped on request, so it does not count as a
    // crash; the other reasons do.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
        static_cast<CrashRecovery*>(self)->crashed();
    }
}

void CrashRecovery::crashed() {
    hooks_.page_lost();
    switch (rule_.crashed(CrashRule::Clock::now())) {
        case CrashAnswer::reload:
            reload();
            layout_.notice(std::string{kReloadedText});
            break;
        case CrashAnswer::ask_user:
            // The rule gets the time of the click, not of the notice, because the user may wait
            // long before pressing the button.
            layout_.notice(std::string{kCrashedAgainText}, std::string{kReloadButton}, [this] {
                rule_.reloaded_by_user(CrashRule::Clock::now());
                reload();
            });
            break;
    }
}

// The page last shown, from the engine's history when it has none.
void CrashRecovery::reload() {
    const std::string page = hooks_.page();
    if (!page.empty()) {
        webkit_web_view_load_uri(view_, page.c_str());
    } else {
        webkit_web_view_reload(view_);
    }
}

}  // namespace ventarol::shell::gtk
