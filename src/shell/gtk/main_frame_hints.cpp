/*
 * Keeps a short queue of announced navigations and matches later ones against it. A relay message
 * goes through parse, its result through add, and take then consumes the entry that a navigation
 * fits. Nothing here locks, so the calls must not overlap across threads.
 */
#include "shell/gtk/main_frame_hints.hpp"

#include <algorithm>
#include <utility>

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kLink = "link ";
constexpr std::string_view kForm = "form ";

// The URL text without its query; the fragment stays.
std::string without_query(std::string_view url) {
    const auto query = url.find('?');
    if (query == std::string_view::npos) {
        return std::string{url};
    }
    // The search starts at the query, so "/find?q=1#top" becomes "/find#top".
    const auto fragment = url.find('#', query);
    std::string text{url.substr(0, query)};
    if (fragment != std::string_view::npos) {
        text += url.substr(fragment);
    }
    return text;
}

// A form announced as "/find?old=1" matches a navigation to "/find?q=x"; a link must match
// character for character.
bool matches(HintKind kind, std::string_view announced, std::string_view uri) {
    return kind == HintKind::form ? without_query(announced) == without_query(uri)
                                  : announced == uri;
}

}  // namespace

std::optional<std::pair<HintKind, std::string>> MainFrameHints::parse(std::string_view message) {
    for (const auto& [prefix, kind] : {std::pair{kLink, HintKind::link}, {kForm, HintKind::form}}) {
        // The address must not be empty: "link " alone gives no hint, nor does an unknown prefix.
        if (message.starts_with(prefix) && message.size() > prefix.size()) {
            return std::pair{kind, std::string{message.substr(prefix.size())}};
        }
    }
    return std::nullopt;
}

void MainFrameHints::add(HintKind kind, std::string url) {
    // With four hints kept, a fifth pushes out the oldest.
    if (hints_.size() == kKept) {
        hints_.pop_front();
    }
    hints_.push_back({kind, std::move(url)});
}

bool MainFrameHints::take(HintKind kind, std::string_view uri) {
    const auto hint = std::ranges::find_if(
        hints_, [&](const Hint& h) { return h.kind == kind && matches(kind, h.url, uri); });
    if (hint == hints_.end()) {
        return false;
    }
    // Only the oldest match goes, so a link announced twice can be taken twice.
    hints_.erase(hint);
    return true;
}

}  // namespace ventarol::shell::gtk
