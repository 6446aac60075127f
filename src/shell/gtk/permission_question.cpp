/*
 * Puts permission requests to the user one at a time and answers each through WebKit. A request
 * that comes while a question is open waits in a queue. An answer is stored in the shared run
 * state, then waiting requests go back through judge_again_, which may settle them or call ask
 * again. A dropped question, or the end of this object, denies everything still pending, so that
 * no request is left unanswered.
 */
#include "shell/gtk/permission_question.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kWants = " quer ";
constexpr std::string_view kNotifications = "mostrar notificações";
constexpr std::string_view kClipboardRead = "ler a área de transferência";
constexpr std::string_view kGeolocation = "saber sua localização";
constexpr std::string_view kCamera = "usar a câmera";
constexpr std::string_view kMicrophone = "usar o microfone";
constexpr std::string_view kCameraAndMicrophone = "usar a câmera e o microfone";
constexpr std::string_view kAllow = "_Permitir";
constexpr std::string_view kBlock = "_Bloquear";

// There is no default case, so a compiler that warns about unhandled enumerators will point here
// when a kind is added.
std::string_view wish(PermissionKind kind) {
    switch (kind) {
        case PermissionKind::notifications:
            return kNotifications;
        case PermissionKind::clipboard_read:
            return kClipboardRead;
        case PermissionKind::geolocation:
            return kGeolocation;
        case PermissionKind::camera:
            return kCamera;
        case PermissionKind::microphone:
            return kMicrophone;
        case PermissionKind::none:
            break;
    }
    return {};
}

}  // namespace

std::string permission_question_text(const std::string& host,
                                     const std::vector<PermissionKind>& kinds) {
    // A call for camera and microphone at once gets one question naming both.
    const bool both_devices = kinds.size() == 2 &&
                              std::ranges::count(kinds, PermissionKind::camera) == 1 &&
                              std::ranges::count(kinds, PermissionKind::microphone) == 1;
    std::string text = host;
    text += kWants;
    // For "example.com" with camera and microphone, in either order, the text is "example.com quer
    // usar a câmera e o microfone." Any other list is worded by its first kind alone.
    text += both_devices ? kCameraAndMicrophone
                         : wish(kinds.empty() ? PermissionKind::none : kinds.front());
    text += '.';
    return text;
}

PermissionQuestions::PermissionQuestions(WindowLayout& layout, std::shared_ptr<RunState> run,
                                         std::function<void(WebKitPermissionRequest*)> judge_again)
    : layout_(layout), run_(std::move(run)), judge_again_(std::move(judge_again)) {}

PermissionQuestions::~PermissionQuestions() {
    drop_all();
}

void PermissionQuestions::ask(WebKitPermissionRequest* request, std::vector<PermissionKind> kinds,
                              std::string host) {
    if (open_) {
        // Only the request is kept, not its kinds or host: the answer to the open question may
        // change what is left to ask, so they are worked out anew later.
        waiting_.push_back(g_ref(request));
        return;
    }
    show(request, std::move(kinds), host);
}

void PermissionQuestions::show(WebKitPermissionRequest* request, std::vector<PermissionKind> kinds,
                               const std::string& host) {
    // open_ is set before the layout gets the callback, since answered ignores an answer when
    // open_ is empty. The text is built from open_->kinds because the parameter has been moved
    // from.
    open_ = std::make_unique<Open>(Open{g_ref(request), std::move(kinds)});
    layout_.question(permission_question_text(host, open_->kinds), std::string{kAllow},
                     std::string{kBlock}, [this](QuestionAnswer answer) { answered(answer); });
}

void PermissionQuestions::answered(QuestionAnswer answer) {
    // Taking the question out first makes a repeated answer harmless and lets ask, reached through
    // judge_again_, show the next question instead of queueing it.
    const auto open = std::move(open_);
    if (!open) {
        return;
    }
    // Dropping is no choice by the user, so the request is denied without being remembered, and
    // those waiting are denied with it.
    if (answer == QuestionAnswer::dropped) {
        webkit_permission_request_deny(open->request.get());
        drop_all();
        return;
    }
    const bool allowed = answer == QuestionAnswer::allow;
    // Remembered before the queue is judged again, so that the new judgement can take this answer
    // into account.
    run_->remember(open->kinds, allowed);
    if (allowed) {
        webkit_permission_request_allow(open->request.get());
    } else {
        webkit_permission_request_deny(open->request.get());
    }
    // The next waiting request is judged again; it may ask, which opens the next question.
    while (!open_ && !waiting_.empty()) {
        // Taken off the queue before being judged. If it opens a question the loop stops and the
        // rest wait for that answer; if it is settled at once, the loop goes on to the next.
        const auto next = std::move(waiting_.front());
        waiting_.pop_front();
        judge_again_(next.get());
    }
}

void PermissionQuestions::drop_all() {
    if (open_) {
        // open_ is emptied before the notice is hidden, so an answer reported during the hiding
        // would find no question and deny nothing twice.
        const auto open = std::move(open_);
        webkit_permission_request_deny(open->request.get());
        layout_.hide_notice();
    }
    // The exchange empties the queue before the first denial, so the loop runs over a list that
    // nothing else can change.
    for (const auto& request : std::exchange(waiting_, {})) {
        webkit_permission_request_deny(request.get());
    }
}

}  // namespace ventarol::shell::gtk
