#pragma once

// Navigations the top frame's relay announced just before starting them: a link activated in the
// top document or a form submitted there, each aimed at the top frame itself. WebKitGTK asks
// about subframe and main-frame navigations alike; a navigation that matches an announcement is
// known to be the main frame's and can be judged before its request leaves.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ventarol::shell::gtk {

enum class HintKind { link, form };

class MainFrameHints {
  public:
    // Reads one announcement as the relay sends it: "link URL" or "form URL".
    static std::optional<std::pair<HintKind, std::string>> parse(std::string_view message);

    void add(HintKind kind, std::string url);
    // Whether a navigation of `kind` to `uri` was announced; a match is used up. A form's
    // announcement names its action, whose query a GET submission replaces, so forms match
    // with the query left out.
    bool take(HintKind kind, std::string_view uri);
    // The main frame has moved on: announcements made for the page it left are void.
    void clear() { hints_.clear(); }

  private:
    struct Hint {
        HintKind kind;
        std::string url;
    };
    // Announcements are used within moments; one that is never used (its navigation was
    // dropped) must not linger, so only the latest few are kept.
    static constexpr std::size_t kKept = 4;
    std::deque<Hint> hints_;
};

}  // namespace ventarol::shell::gtk
