#pragma once

// What the window and the web process extension tell each other about top-frame navigations.
//
// How a top-frame navigation is judged before its request leaves: WebKitGTK asks the window
// (decide-policy) about every navigation of every frame of a web view, but does not say which
// frame it is for, and a server redirect's hop may be requested before the window's answer about
// it could reach the web process. So the extension decides on its own, from the window's own
// top-frame rule (shell/top_frame_rule.hpp), which it is given as its initialisation data as the
// web process starts (`rule_variant`): in the page's send-request signal it sees every request
// just before it leaves the web process, and when the top frame's document is requested from a
// web address the rule refuses (`TopFrameGuard`), it sends the request to kStoppedUri instead, so
// that nothing leaves for it, and reports the address (kStoppedAddress). The window hands a
// reported address out once, and only when the same rule refuses it. A subframe's request goes
// ahead unjudged.

#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/scheme_route.hpp"
#include "shell/top_frame_rule.hpp"

namespace ventarol::shell::gtk {

// Extension to window: the top frame's request for this address was stopped.
inline constexpr char kStoppedAddress[] = "ventarol.navigation.stopped";
// Where a stopped request goes instead (kStoppedScheme).
inline constexpr char kStoppedUri[] = "ventarol-stopped:";

// The rule as the extension's initialisation data: site host, local scheme, local host.
inline constexpr char kRuleFormat[] = "(sss)";

// A floating reference, as webkit_web_context_set_web_extensions_initialization_user_data takes.
inline GVariant* rule_variant(const TopFrameRule& rule) {
    return g_variant_new(kRuleFormat, rule.site_host.c_str(), rule.local_scheme.c_str(),
                         rule.local_host.c_str());
}

// The rule in `data`, or nothing when it is missing or of another shape.
inline std::optional<TopFrameRule> rule_from_variant(GVariant* data) {
    if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE(kRuleFormat))) {
        return std::nullopt;
    }
    const char* site_host = nullptr;
    const char* local_scheme = nullptr;
    const char* local_host = nullptr;
    g_variant_get(data, "(&s&s&s)", &site_host, &local_scheme, &local_host);
    return TopFrameRule{site_host, local_scheme, local_host};
}

// The extension's judgement of one page's requests: which are the top document's, and which of
// those the rule refuses. It keeps the addresses the page's top document was last requested
// from, so that each hop of a redirect is known as the top document's whatever the engine has
// made of the frame's address by then.
class TopFrameGuard {
  public:
    explicit TopFrameGuard(TopFrameRule rule) : rule_(std::move(rule)) {}

    // Whether the request for `address` must be stopped. `redirected_from`: the address whose
    // response redirected here, if any; `top_document`: the engine marks the request as the top
    // frame's document (or its address is the top frame's current one).
    bool stops(std::string_view address, std::optional<std::string_view> redirected_from,
               bool top_document) {
        const bool top = top_document || (redirected_from && was_top_document(*redirected_from));
        if (!top) {
            return false;
        }
        remember(std::string{address});
        return refused(address);
    }

  private:
    static constexpr std::size_t kKept = 16;

    struct GUriUnref {
        void operator()(GUri* uri) const { g_uri_unref(uri); }
    };

    // Only web addresses leave the web process; an unreadable one is the engine's to refuse.
    bool refused(std::string_view address) const {
        const std::unique_ptr<GUri, GUriUnref> uri{
            g_uri_parse(std::string{address}.c_str(), G_URI_FLAGS_NONE, nullptr)};
        if (!uri) {
            return false;
        }
        const std::string_view scheme = g_uri_get_scheme(uri.get());
        if (scheme != "http" && scheme != "https") {
            return false;
        }
        const char* host = g_uri_get_host(uri.get());
        return host == nullptr || !rule_.allows(scheme, host);
    }

    bool was_top_document(std::string_view address) const {
        return std::ranges::find(top_documents_, address) != top_documents_.end();
    }

    void remember(std::string address) {
        if (top_documents_.size() == kKept) {
            top_documents_.pop_front();
        }
        top_documents_.push_back(std::move(address));
    }

    TopFrameRule rule_;
    std::deque<std::string> top_documents_;
};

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

    static constexpr std::size_t kKept = 16;

  private:
    struct Pending {
        std::string address;
        bool user_gesture;
    };
    std::deque<Pending> addresses_;
};

}  // namespace ventarol::shell::gtk
