#include "update/platform_identity.hpp"

// VENTAROL_OS_NAME, VENTAROL_ARCH_NAME, VENTAROL_INSTALLER_KIND and VENTAROL_VERSION come from
// the build (see this folder's CMakeLists.txt).

namespace ventarol::update {

PlatformIdentity PlatformIdentity::of_build() {
    return PlatformIdentity{VENTAROL_OS_NAME, VENTAROL_ARCH_NAME, VENTAROL_INSTALLER_KIND};
}

std::string updater_user_agent() {
    return std::string{"ventarol-updater/" VENTAROL_VERSION};
}

}  // namespace ventarol::update
