#pragma once

// Picks the download URL and signature that fit this program from a release manifest.

#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "update/manifest.hpp"
#include "update/platform_identity.hpp"

namespace ventarol::update {

// The keys tried in order: "{os}-{arch}-{installer}" when the installer kind is known, then
// "{os}-{arch}".
std::vector<std::string> fallback_platform_keys(const PlatformIdentity& platform);

// The flat form's own pair; else the entry under the target override alone; else the entry
// under the first fallback key that "platforms" holds.
base::Result<PlatformEntry> choose_platform(const ReleaseManifest& manifest,
                                            const PlatformIdentity& platform,
                                            const std::optional<std::string>& target_override);

}  // namespace ventarol::update
