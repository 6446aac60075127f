#pragma once

// Where a navigation to an address goes, by its scheme: the engine shows web pages; a few
// schemes belong to the desktop's handlers; anything else leaves only when the user agrees;
// local files and the program's own stopped requests never leave.

#include <cstddef>
#include <string>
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

// An address as the question before handing it out shows it: whole up to kShownAddressBytes,
// else cut there (never inside a character) and ended with "…". What is handed out is always
// the whole address.
std::string shown_address(std::string_view address);
inline constexpr std::size_t kShownAddressBytes = 300;

}  // namespace ventarol::shell
