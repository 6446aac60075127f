#include "shell/call_brackets.hpp"

#include <algorithm>
#include <ranges>
#include <utility>

#include "base/url.hpp"
#include "shell/download_rules.hpp"

namespace ventarol::shell {

namespace {

// The calling document against the top one: an opaque origin ("null") or one that does not
// parse is another origin.
Requester requester_of(const CallReport& call, std::string_view top_document) {
    if (call.main_frame) {
        return Requester::top_document;
    }
    const auto origin = base::Url::parse(call.origin);
    const auto top = base::Url::parse(top_document);
    return origin && top && same_origin_download(*origin, *top) ? Requester::same_origin
                                                                : Requester::other_origin;
}

}  // namespace

void CallBrackets::begin(CallReport call) {
    open_.push_back({std::move(call), false});
}

void CallBrackets::end(CallKind kind) {
    const auto innermost = std::ranges::find(std::views::reverse(open_), kind,
                                             [](const Open& open) { return open.call.kind; });
    if (innermost != std::views::reverse(open_).end()) {
        open_.erase(std::next(innermost).base());
    }
}

Requester CallBrackets::take(CallKind kind, std::string_view top_document) {
    const auto innermost = std::ranges::find(std::views::reverse(open_), kind,
                                             [](const Open& open) { return open.call.kind; });
    if (innermost == std::views::reverse(open_).end() || innermost->answered) {
        return Requester::unknown;
    }
    innermost->answered = true;
    return requester_of(innermost->call, top_document);
}

}  // namespace ventarol::shell
