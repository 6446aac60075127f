#pragma once

// Conversions between the UTF-8 text of the core and the UTF-16 text of the Win32 API. They are
// used only where a value crosses into or out of the system.

#include <string>
#include <string_view>

namespace ventarol::platform {

// Malformed UTF-8 becomes U+FFFD.
std::wstring to_wide(std::string_view utf8);

// Unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view wide);

}  // namespace ventarol::platform
