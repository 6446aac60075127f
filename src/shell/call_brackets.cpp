/*
 * Ties engine requests to page calls through a stack of open calls: begin pushes, end removes, and
 * take consults the innermost call of a kind.
 */
#include "shell/call_brackets.hpp"

#include <algorithm>
#include <ranges>
#include <utility>

#include "shell/requester.hpp"

namespace ventarol::shell {

void CallBrackets::begin(CallReport call) {
    open_.push_back({std::move(call), false});
}

void CallBrackets::end(CallKind kind) {
    const auto innermost = std::ranges::find(std::views::reverse(open_), kind,
                                             [](const Open& open) { return open.call.kind; });
    if (innermost != std::views::reverse(open_).end()) {
        // A reverse iterator's base() lies one element after it, so the step further makes it
        // point at the found element.
        open_.erase(std::next(innermost).base());
    }
}

Requester CallBrackets::take(CallKind kind, std::string_view top_document) {
    const auto innermost = std::ranges::find(std::views::reverse(open_), kind,
                                             [](const Open& open) { return open.call.kind; });
    if (innermost == std::views::reverse(open_).end() || innermost->answered) {
        return Requester::unknown;
    }
    // Marked, not erased: otherwise end would remove an outer call of the same kind.
    innermost->answered = true;
    return requester_of(innermost->call.main_frame, innermost->call.origin, top_document);
}

}  // namespace ventarol::shell
