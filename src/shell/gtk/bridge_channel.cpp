/*
 * Receives messages from the page's side of the bridge and sends their answers back.
 * install_bridge prepares a content manager with the message handler and the scripts, while
 * reply_responder turns one owed reply into a callable that another thread may use. The reply and
 * its script context travel as one shared object, held by the responder and by each task it
 * queues. Both the answer and the final release go through MainThread::invoke.
 */
#include "shell/gtk/bridge_channel.hpp"

#include <memory>
#include <string>

#include "shell/gtk/gobject.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/relay_data.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr char kBridgeWorld[] = "ventarol-bridge";

// A reply still owed to the page, with the script context its value is made in.
struct PendingReply {
    ScriptMessageReplyPtr reply;
    GObjectPtr<JSCContext> context;

    // Takes its own reference to each: jsc_value_get_context returns one the caller does not own,
    // and the answer may come after the caller has returned.
    PendingReply(WebKitScriptMessageReply* r, JSCValue* message)
        : reply(webkit_script_message_reply_ref(r)),
          context(g_ref(jsc_value_get_context(message))) {}
};

// WebKit objects belong to the main thread, so the last reference is dropped there.
struct ReleaseOnMain {
    std::shared_ptr<MainThread> main_thread;
    void operator()(PendingReply* pending) const {
        // The task's body is empty on purpose: the deletion happens when its capture is destroyed.
        main_thread->invoke([owned = std::shared_ptr<PendingReply>(pending)] {});
    }
};

// A null `world` means the page's own world; a name selects an isolated one, which shares the DOM
// but not the page's script globals. The null lists set no URL filter.
void add_script(WebKitUserContentManager* manager, const char* source, const char* world) {
    const UserScriptPtr script{
        world != nullptr ? webkit_user_script_new_for_world(
                               source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
                         : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                  nullptr, nullptr)};
    webkit_user_content_manager_add_script(manager, script.get());
}

void answer(PendingReply& pending, const CommandResult& result) {
    if (result.ok) {
        const GObjectPtr<JSCValue> value{
            jsc_value_new_string(pending.context.get(), result.json.c_str())};
        webkit_script_message_reply_return_value(pending.reply.get(), value.get());
    } else {
        webkit_script_message_reply_return_error_message(pending.reply.get(), result.json.c_str());
    }
}

}  // namespace

void install_bridge(WebKitUserContentManager* manager,
                    const std::vector<std::string>& page_scripts) {
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandler,
                                                                           kBridgeWorld);
    // The copy adds the terminating null that add_script relies on.
    const std::string relay{relay_script.begin(), relay_script.end()};
    add_script(manager, relay.c_str(), kBridgeWorld);
    for (const auto& script : page_scripts) {
        add_script(manager, script.c_str(), nullptr);
    }
}

Responder reply_responder(WebKitScriptMessageReply* reply, JSCValue* message,
                          std::shared_ptr<MainThread> main_thread) {
    // `main_thread` is copied into the deleter here and moved only in the next statement, so the
    // two must keep this order.
    std::shared_ptr<PendingReply> pending{std::make_unique<PendingReply>(reply, message).release(),
                                          ReleaseOnMain{main_thread}};
    return Responder{[pending = std::move(pending),
                      main_thread = std::move(main_thread)](CommandResult result) {
        // The task shares `pending`, so the reply survives a responder destroyed before the task
        // runs.
        main_thread->invoke([pending, result = std::move(result)] { answer(*pending, result); });
    }};
}

}  // namespace ventarol::shell::gtk
