#pragma once

// Who is asking for updates: OS name, architecture name and installer kind. They fill the
// request URL's placeholders and make the platform keys of the release manifest.

#include <string>
#include <string_view>

namespace ventarol::update {

inline constexpr std::string_view kUnknownInstallerKind = "unknown";

struct PlatformIdentity {
    std::string os_name;         // "windows", "linux"
    std::string arch;            // "x86_64"
    std::string installer_kind;  // "deb", "rpm", "appimage", "msi", "nsis" or "unknown"

    bool installer_known() const { return installer_kind != kUnknownInstallerKind; }

    // The constants of this build.
    static PlatformIdentity of_build();
};

// The updater's own product identifier for the User-Agent header: "ventarol-updater/1.0.3".
std::string updater_user_agent();

}  // namespace ventarol::update
