/*
 * Sorts addresses by scheme and shortens long ones for display. Schemes are compared exactly, so
 * one that no list or test names, or one in upper case, ends at ask.
 */
#include "shell/scheme_route.hpp"

#include <algorithm>
#include <array>

#include "base/utf8.hpp"
#include "shell/local_content.hpp"

namespace ventarol::shell {

namespace {

// Being listed here only rules out a hand-out by scheme; may_show still decides what the top frame
// shows.
constexpr std::array<std::string_view, 6> kShown = {"http", "https", "about",
                                                    "data", "blob",  "javascript"};
constexpr std::array<std::string_view, 3> kDesktop = {"mailto", "tel", "whatsapp"};

bool listed(const auto& list, std::string_view scheme) {
    return std::ranges::find(list, scheme) != list.end();
}

}  // namespace

SchemeRoute scheme_route(std::string_view scheme) {
    if (scheme == kLocalScheme || listed(kShown, scheme)) {
        return SchemeRoute::engine;
    }
    if (listed(kDesktop, scheme)) {
        return SchemeRoute::desktop;
    }
    if (scheme == "file" || scheme == kStoppedScheme) {
        return SchemeRoute::never;
    }
    return SchemeRoute::ask;
}

std::string shown_address(std::string_view address) {
    if (address.size() <= kShownAddressBytes) {
        return std::string{address};
    }
    // The limit leaves out the ellipsis: 301 ASCII bytes become the first 300 plus "…".
    return std::string{base::utf8_prefix(address, kShownAddressBytes)} + "…";
}

}  // namespace ventarol::shell
