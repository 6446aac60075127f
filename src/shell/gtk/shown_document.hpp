#pragma once

// The engine's copy of the document a web view shows: what a PDF's "Salvar" writes. It is the
// copy the engine's PDF viewer shows, not a new request of the address, which a server may answer
// with something else (the answer to a form it was sent, a page it now refuses or changed).

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace ventarol::shell::gtk {

// Calls `done` with the bytes of `view`'s top document as the engine holds them; nullopt when it
// holds none, or when the view has committed another document since the call.
using ShownDocumentReader = std::function<void(std::optional<std::span<const std::uint8_t>>)>;
void read_shown_document(WebKitWebView* view, ShownDocumentReader done);

}  // namespace ventarol::shell::gtk
