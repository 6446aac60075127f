#pragma once

// Where a navigation to an address goes, by its scheme: the engine shows web pages; a few
// schemes belong to the desktop's handlers; anything else leaves only when the user agrees;
// local files and the program's own stopped requests never leave.

#include <string_view>

namespace ventarol::shell {

enum class SchemeRoute {
    engine,   // shown in the window
    desktop,  // handed to the desktop's handler at once
    ask,      // handed to the desktop's handler once the user confirms
    never,    // neither shown nor handed out
};

// Where the web process sends a top-frame request it stopped: a scheme of the program's own that
// answers every request with an error.
inline constexpr char kStoppedScheme[] = "ventarol-stopped";

// `scheme` as the URL parser gives it (lower case, without the colon).
SchemeRoute scheme_route(std::string_view scheme);

}  // namespace ventarol::shell
