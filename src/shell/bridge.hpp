#pragma once

// The engine-independent half of the page-to-host bridge: decoding what the relay posts, telling
// the calling page's origin, judging the call by the page access policy and handing admitted
// calls to the command handler.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/url.hpp"
#include "settings/access_policy.hpp"
#include "shell/command.hpp"

namespace ventarol::shell {

// One call as the relay posts it: {"command": text, "args": any JSON, "url": text}.
struct RelayMessage {
    std::string command;
    std::string arguments;  // JSON text; "{}" when the page sent none
    std::string page_url;   // the calling page's location, supplied by the relay

    friend bool operator==(const RelayMessage&, const RelayMessage&) = default;
};

base::Result<RelayMessage> decode_relay_message(std::string_view json_text);

settings::Origin origin_of(const base::Url& page);

// "Command {} not found", with the name as the page sent it.
std::string not_found_text(std::string_view command);

// `text` as one JSON string (invalid UTF-8 is replaced, never fatal).
std::string json_string(std::string_view text);

using Judge = std::function<std::optional<std::vector<settings::GrantEntry>>(
    std::string_view command, std::string_view window_label, std::string_view webview_label,
    const settings::Origin& origin)>;

// Where a message came from, as the host knows it.
struct CallSite {
    std::string window_label;
    std::string webview_label;
    std::string current_url;  // the web view's current address
};

class Bridge {
  public:
    Bridge(Judge judge, CommandHandler handler);

    // Delivers one relayed message. The call is answered through `responder` unless the handler
    // takes it; every refusal is answered before the handler could see the call.
    void deliver(std::string_view message, const CallSite& site, const AppHandle& app,
                 Responder responder) const;

  private:
    Judge judge_;
    CommandHandler handler_;
};

}  // namespace ventarol::shell
