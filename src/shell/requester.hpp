#pragma once

// Which frame made a request the engine names no frame for, from what the web-process extension
// found of the frame as it reported the call or the activated link behind it: whether it is the
// top frame, and its document's origin as the engine serialises it ("null" for an opaque one).
// One rule for every report (shell/call_brackets.hpp, shell/download_reports.hpp).

#include <string_view>

#include "shell/web_decision.hpp"

namespace ventarol::shell {

// The top frame's document is the top document; any other frame is judged by its origin against
// `top_document`, the window's top document: the same origin, or another (an opaque one, or one
// that does not parse, included).
Requester requester_of(bool main_frame, std::string_view origin, std::string_view top_document);

}  // namespace ventarol::shell
