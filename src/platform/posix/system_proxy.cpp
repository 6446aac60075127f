#include "platform/system_proxy.hpp"

namespace ventarol::platform {

// Leaves both parameters unread, so the answer is the same for every request.
std::optional<std::string> system_proxy_for(const std::string& /*url*/, std::string_view /*host*/) {
    return std::nullopt;
}

}  // namespace ventarol::platform
