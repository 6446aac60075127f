#pragma once

// The question a window asks when its page wants a permission (shell/web_decision.hpp decides
// whether to ask), and what the user answered, per kind, for the run of the program. The answers
// live only in memory: the program keeps no state of its own.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/gobject.hpp"
#include "shell/gtk/window_layout.hpp"
#include "shell/run_state.hpp"
#include "shell/web_decision.hpp"

namespace ventarol::shell::gtk {

// The text of the question for `host` about `kinds` ("app.ventarol.com.br quer usar a câmera e
// o microfone.").
std::string permission_question_text(const std::string& host,
                                     const std::vector<PermissionKind>& kinds);

// One question at a time in the window's notice bar. A request that comes while one is open
// waits, and is judged again once the open one is answered (`judge_again`): an answer given
// meanwhile may settle it without a question. Requests still waiting when the page changes or
// the window goes are denied.
class PermissionQuestions {
  public:
    // An answer is remembered in `run` for the rest of the run.
    PermissionQuestions(WindowLayout& layout, std::shared_ptr<RunState> run,
                        std::function<void(WebKitPermissionRequest*)> judge_again);
    PermissionQuestions(const PermissionQuestions&) = delete;
    PermissionQuestions& operator=(const PermissionQuestions&) = delete;
    ~PermissionQuestions();

    // Asks the user about `request` for `kinds` of the page of `host`, now or when the open
    // question is answered; the request is held until then.
    void ask(WebKitPermissionRequest* request, std::vector<PermissionKind> kinds, std::string host);
    // The page changed: the open question and the waiting requests are denied, unremembered.
    void drop_all();

  private:
    struct Open {
        GObjectPtr<WebKitPermissionRequest> request;
        std::vector<PermissionKind> kinds;
    };

    void show(WebKitPermissionRequest* request, std::vector<PermissionKind> kinds,
              const std::string& host);
    void answered(QuestionAnswer answer);

    WindowLayout& layout_;
    std::shared_ptr<RunState> run_;
    std::function<void(WebKitPermissionRequest*)> judge_again_;
    std::unique_ptr<Open> open_;
    std::deque<GObjectPtr<WebKitPermissionRequest>> waiting_;
};

}  // namespace ventarol::shell::gtk
