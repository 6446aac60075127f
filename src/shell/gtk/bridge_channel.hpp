#pragma once

// The WebKit side of the bridge: the message handler lives only in an isolated script world of
// ours, reached through a relay injected into the top frame of that world; the page-world
// script offers window.ventarol.invoke in the top frame.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/command.hpp"
#include "shell/gtk/main_thread.hpp"

namespace ventarol::shell::gtk {

// The script message handler's name, also the signal detail to connect to.
inline constexpr char kMessageHandler[] = "ventarol";
inline constexpr char kMessageSignal[] = "script-message-with-reply-received::ventarol";

// Registers the handlers in our world, adds the relay there and the page-interface scripts
// (the bridge's page-world half first) to the page's world, all in the top frame only.
void install_bridge(WebKitUserContentManager* manager,
                    const std::vector<std::string>& page_scripts);

// A responder that answers `reply` on the main thread, whichever thread responds: success with
// the JSON text as a string value, failure with the JSON text as the error message. Once the
// event loop has ended the answer is dropped.
Responder reply_responder(WebKitScriptMessageReply* reply, JSCValue* message,
                          std::shared_ptr<MainThread> main_thread);

}  // namespace ventarol::shell::gtk
