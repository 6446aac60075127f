// The platform identity this build reports to the update server: the request URL's
// placeholders and the manifest's platform keys depend on it.

#include "update/platform_identity.hpp"

#include <gtest/gtest.h>

namespace ventarol::update {
namespace {

TEST(PlatformIdentity, TheWindowsBuildIsWindowsX8664Nsis) {
    const PlatformIdentity build = PlatformIdentity::of_build();
    EXPECT_EQ(build.os_name, "windows");
    EXPECT_EQ(build.arch, "x86_64");
    EXPECT_EQ(build.installer_kind, "nsis");
}

}  // namespace
}  // namespace ventarol::update
