#pragma once

#include <optional>
#include <string_view>

namespace ventarol::http {

// The standard reason phrase of an HTTP status code ("Not Found" for 404), or nullopt for a
// code without one.
std::optional<std::string_view> reason_phrase(long status);

}  // namespace ventarol::http
