#pragma once

// Where the shell serves packaged content: the local-content scheme and host.

#include <string>
#include <string_view>

#include "base/url.hpp"

namespace ventarol::shell {

inline constexpr std::string_view kLocalScheme = "ventarol";
inline constexpr std::string_view kLocalHost = "localhost";

// The address of a packaged page: "ventarol://localhost/" followed by the page path.
std::string local_url(std::string_view page);

// A page is local when it has the local-content scheme and host, or when its host is the name of
// a content protocol of the shell followed by ".localhost".
bool is_local_page(const base::Url& page);

}  // namespace ventarol::shell
