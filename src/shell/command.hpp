#pragma once

// One page command call as the bridge delivers it, and the one-shot path that answers it.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/access_policy.hpp"
#include "shell/app_handle.hpp"

namespace ventarol::shell {

// The JSON text of a success value, or the JSON value of a failure.
struct CommandResult {
    bool ok = true;
    std::string json;

    static CommandResult success(std::string json_text) { return {true, std::move(json_text)}; }
    static CommandResult failure(std::string json_text) { return {false, std::move(json_text)}; }
};

// Answers a call at most once; safe to use from any thread (the shell delivers the result to
// the page on the main thread).
class Responder {
  public:
    using Deliver = std::function<void(CommandResult)>;

    Responder() = default;
    explicit Responder(Deliver deliver) : deliver_(std::move(deliver)) {}
    Responder(Responder&& other) noexcept : deliver_(std::exchange(other.deliver_, nullptr)) {}
    Responder& operator=(Responder&& other) noexcept {
        deliver_ = std::exchange(other.deliver_, nullptr);
        return *this;
    }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    explicit operator bool() const { return static_cast<bool>(deliver_); }

    void respond(CommandResult result) {
        if (auto deliver = std::exchange(deliver_, nullptr)) {
            deliver(std::move(result));
        }
    }

  private:
    Deliver deliver_;
};

struct CommandCall {
    std::string name;       // exactly as the page sent it
    std::string arguments;  // JSON text of the payload
    AppHandle app;          // of the calling webview
    std::string webview_label;
    Responder responder;
    std::vector<settings::GrantEntry> access;  // the decision that admitted the call
};

// The application's handler of admitted calls. Returns true when it handled the call (it has
// then answered it or taken the responder to answer later); false leaves the call to the shell,
// which fails it with "Command {} not found".
using CommandHandler = std::function<bool(CommandCall& call)>;

}  // namespace ventarol::shell
