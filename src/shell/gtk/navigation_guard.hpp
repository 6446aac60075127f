#pragma once

// What the window and the web process extension tell each other about top-frame navigations.
//
// How a top-frame navigation is judged before its request leaves: WebKitGTK asks the window
// (decide-policy) about every navigation of every frame of a web view, each hop of a server
// redirect included, before the web process sends the request, but does not say which frame it
// is for. So the window answers at once with the navigation rule's side-effect-free half; an
// address the rule refuses is sent to the page's extension (kRefusedAddress) before the engine
// is told to go on. The extension sees, in the page's send-request signal, every request just
// before it leaves the web process; when one for a refused address is the top frame's document
// it cancels it and reports it (kStoppedAddress), and the window hands it out once. A subframe's
// request for such an address goes ahead unjudged. Messages on the engine's channel arrive in
// the order they were sent, so the address is known to the extension before the request is.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "shell/scheme_route.hpp"

namespace ventarol::shell::gtk {

// Window to extension: the top frame must not load this address.
inline constexpr char kRefusedAddress[] = "ventarol.navigation.refused";
// Extension to window: the top frame's request for this refused address was stopped.
inline constexpr char kStoppedAddress[] = "ventarol.navigation.stopped";
// Where a stopped request goes instead (kStoppedScheme).
inline constexpr char kStoppedUri[] = "ventarol-stopped:";

// Addresses waiting for the request they announce; each is used once. Only the latest few are
// kept: one whose request never comes (the navigation was dropped) must not linger.
class PendingAddresses {
  public:
    void add(std::string address) {
        if (addresses_.size() == kKept) {
            addresses_.pop_front();
        }
        addresses_.push_back(std::move(address));
    }

    // Whether `address` was pending; a match is used up.
    bool take(std::string_view address) {
        for (auto at = addresses_.begin(); at != addresses_.end(); ++at) {
            if (*at == address) {
                addresses_.erase(at);
                return true;
            }
        }
        return false;
    }

  private:
    static constexpr std::size_t kKept = 16;
    std::deque<std::string> addresses_;
};

}  // namespace ventarol::shell::gtk
