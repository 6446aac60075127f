#pragma once

// A page call the web process extension reports as it begins (gtk/call_reports.hpp): one that
// can make the engine ask the window something it names no frame for. Plain data with no
// dependency beyond the standard library, so that the extension, which links nothing of ours,
// reads the same definition.

#include <string>

namespace ventarol::shell {

// What a reported call can ask for.
enum class CallKind { clipboard, geolocation, dialog, print };

struct CallReport {
    CallKind kind = CallKind::clipboard;
    bool main_frame = false;  // the calling frame is the top frame
    std::string origin;       // the calling document's, serialised; "null" when opaque
};

}  // namespace ventarol::shell
