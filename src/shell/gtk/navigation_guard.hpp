#pragma once

// What the window and the web process extension tell each other about top-frame navigations.
//
// How a top-frame navigation is judged before its request leaves: WebKitGTK asks the window
// (decide-policy) about every navigation of every frame of a web view, but does not say which
// frame it is for, and a server redirect's hop may be requested before the window's answer about
// it could reach the web process. So the extension decides on its own, from what it is given as
// the web process starts (the site host, as its initialisation data): in the page's send-request
// signal it sees every request just before it leaves the web process, and when the top frame's
// document is requested from a web address of any other host, it sends the request to kStoppedUri
// instead, so that nothing leaves for it, and reports the address (kStoppedAddress). The window
// hands a reported address out once, and only when its own navigation rule refuses it. A subframe's
// request goes ahead unjudged.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "shell/scheme_route.hpp"

namespace ventarol::shell::gtk {

// Extension to window: the top frame's request for this address was stopped.
inline constexpr char kStoppedAddress[] = "ventarol.navigation.stopped";
// Where a stopped request goes instead (kStoppedScheme).
inline constexpr char kStoppedUri[] = "ventarol-stopped:";

// Addresses waiting for the report of a stopped request, each with whether the engine said the
// user caused its navigation; each is used once. Only the latest few are kept: one whose request
// never comes (a subframe's, or a navigation that was dropped) must not linger.
class PendingAddresses {
  public:
    void add(std::string address, bool user_gesture) {
        if (addresses_.size() == kKept) {
            addresses_.pop_front();
        }
        addresses_.push_back({std::move(address), user_gesture});
    }

    // Whether the navigation to `address` was the user's, when it was pending; a match is used
    // up.
    std::optional<bool> take(std::string_view address) {
        for (auto at = addresses_.begin(); at != addresses_.end(); ++at) {
            if (at->address == address) {
                const bool user_gesture = at->user_gesture;
                addresses_.erase(at);
                return user_gesture;
            }
        }
        return std::nullopt;
    }

  private:
    struct Pending {
        std::string address;
        bool user_gesture;
    };
    static constexpr std::size_t kKept = 16;
    std::deque<Pending> addresses_;
};

}  // namespace ventarol::shell::gtk
