#include "platform/os_error.hpp"

#include <array>
#include <cstring>

namespace ventarol::platform {

std::string os_error_text(OsError code) {
    std::array<char, 256> buffer{};
    // GNU strerror_r: returns the message, in `buffer` or in static storage.
    const char* message = ::strerror_r(code, buffer.data(), buffer.size());
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace ventarol::platform
