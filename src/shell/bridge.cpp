/*
 * Takes a relayed message from JSON text to the command handler, answering failures on the way. A
 * message passes four gates in order: decoding, the page address check, the judge, and the handler
 * itself. A wrong page and a denied command get the same refusal text, so the page cannot tell
 * which gate stopped it. The responder moves into the call only after the judge admits it, which
 * leaves deliver() able to answer until then.
 */
#include "shell/bridge.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "shell/local_content.hpp"

namespace ventarol::shell {

namespace {

constexpr std::string_view kMalformedMessageText = "malformed bridge message";

using Json = nlohmann::json;

std::string dump(const Json& value) {
    // The library's default handler throws on invalid UTF-8; this one substitutes a replacement
    // character.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

CommandResult refusal(std::string_view command) {
    return CommandResult::failure(json_string(settings::not_allowed_text(command)));
}

// The calling page's address, when the relay's and the web view's name the same page.
std::optional<base::Url> checked_page(std::string_view relayed, std::string_view current) {
    auto page = base::Url::parse(relayed);
    const auto shown = base::Url::parse(current);
    // The relayed address comes with the message, the other from the host. Requiring both to match
    // also refuses a call whose page has since navigated elsewhere.
    if (!page || !shown || *page != *shown) {
        return std::nullopt;
    }
    return std::move(*page);
}

}  // namespace

base::Result<RelayMessage> decode_relay_message(std::string_view json_text) {
    // With exceptions off, bad JSON gives a discarded value, which is not an object either, so one
    // check covers both.
    const auto message = Json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object()) {
        return base::fail(kMalformedMessageText);
    }
    const auto command = message.find("command");
    const auto url = message.find("url");
    if (command == message.end() || !command->is_string() || url == message.end() ||
        !url->is_string()) {
        return base::fail(kMalformedMessageText);
    }
    // Only a missing "args" becomes "{}"; an explicit null is passed on as "null".
    const auto args = message.find("args");
    return RelayMessage{command->get<std::string>(),
                        args == message.end() ? std::string{"{}"} : dump(*args),
                        url->get<std::string>()};
}

settings::Origin origin_of(const base::Url& page) {
    return is_local_page(page) ? settings::Origin::make_local()
                               : settings::Origin::make_remote(page);
}

std::string not_found_text(std::string_view command) {
    std::string text{"Command "};
    text += command;
    text += " not found";
    return text;
}

std::string json_string(std::string_view text) {
    return dump(Json(std::string{text}));
}

Bridge::Bridge(Judge judge, CommandHandler handler)
    : judge_(std::move(judge)), handler_(std::move(handler)) {}

void Bridge::deliver(std::string_view message, const CallSite& site, const AppHandle& app,
                     Responder responder) const {
    auto decoded = decode_relay_message(message);
    if (!decoded) {
        responder.respond(CommandResult::failure(json_string(decoded.error().text)));
        return;
    }
    const auto page = checked_page(decoded->page_url, site.current_url);
    if (!page) {
        responder.respond(refusal(decoded->command));
        return;
    }
    auto access = judge_(decoded->command, site.window_label, site.webview_label, origin_of(*page));
    if (!access) {
        responder.respond(refusal(decoded->command));
        return;
    }
    CommandCall call{
        std::move(decoded->command), std::move(decoded->arguments), app,
        site.webview_label,          std::move(responder),          std::move(*access)};
    // The handler gets the call by reference, so on false the responder is still here to use. The
    // name is read from the call because decoded->command was moved from.
    if (!handler_(call)) {
        call.responder.respond(CommandResult::failure(json_string(not_found_text(call.name))));
    }
}

}  // namespace ventarol::shell
