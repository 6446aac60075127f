#pragma once

// What the web process extension tells the window about the page calls that can make the engine
// ask the window something it names no frame for (the clipboard, the location, a message dialog,
// print()). Each such call is bracketed: the extension sends kCallBegun, with which frame made
// it, before the engine's own function runs, and kCallEnded once it has returned or thrown. Both
// go on the connection the engine's own request travels on, from the same thread, so the window
// sees begin, the request (if the call made one), end, in that order (shell/call_brackets.hpp).
// Header only: the extension links nothing of ours.

#include <glib.h>

#include <optional>
#include <string>
#include <string_view>

#include "shell/call_report.hpp"

namespace ventarol::shell::gtk {

// Extension to window: a call begins, "(sbs)": its kind, whether the calling frame is the main
// frame, the origin of its document (as the document itself serialises it; "null" when opaque).
inline constexpr char kCallBegun[] = "ventarol.call.begun";
inline constexpr char kCallBegunFormat[] = "(sbs)";
// Extension to window: the innermost call of this kind has ended, "s": its kind.
inline constexpr char kCallEnded[] = "ventarol.call.ended";

// The kinds' names, as the page world's wrappers pass them (web_extension/call_reports.js).
inline std::optional<CallKind> call_kind(std::string_view name) {
    if (name == "clipboard") {
        return CallKind::clipboard;
    }
    if (name == "geolocation") {
        return CallKind::geolocation;
    }
    if (name == "dialog") {
        return CallKind::dialog;
    }
    if (name == "print") {
        return CallKind::print;
    }
    return std::nullopt;
}

// A kCallBegun message's parameters, a floating reference, as webkit_user_message_new takes.
inline GVariant* begun_variant(const char* kind, bool main_frame, const char* origin) {
    return g_variant_new(kCallBegunFormat, kind, static_cast<gboolean>(main_frame), origin);
}

// The call a kCallBegun message reports, or nothing when it is of another shape.
inline std::optional<CallReport> begun_from_variant(GVariant* data) {
    if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE(kCallBegunFormat))) {
        return std::nullopt;
    }
    const char* kind = nullptr;
    gboolean main_frame = FALSE;
    const char* origin = nullptr;
    g_variant_get(data, "(&sb&s)", &kind, &main_frame, &origin);
    const auto known = call_kind(kind);
    if (!known) {
        return std::nullopt;
    }
    return CallReport{.kind = *known, .main_frame = main_frame != FALSE, .origin = origin};
}

// The kind a kCallEnded message names, or nothing.
inline std::optional<CallKind> ended_from_variant(GVariant* data) {
    if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE_STRING)) {
        return std::nullopt;
    }
    return call_kind(g_variant_get_string(data, nullptr));
}

}  // namespace ventarol::shell::gtk
