#include "platform/system_roots.hpp"

namespace ventarol::platform {

// Returns nullopt at once, without opening a certificate store or file.
std::optional<std::string> system_root_certificates() {
    return std::nullopt;
}

}  // namespace ventarol::platform
