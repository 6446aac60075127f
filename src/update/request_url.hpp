#pragma once

// The manifest request's URL: an update endpoint with its placeholders filled in.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/semver.hpp"
#include "base/url.hpp"
#include "update/platform_identity.hpp"

namespace ventarol::update {

// Percent-encodes a version text for a URL: bytes below 0x20, 0x7F, bytes from 0x80 up and '+'
// become "%XX" (upper-case hex); "1.0.3+7" gives "1.0.3%2B7".
std::string encode_version_text(std::string_view text);

// Replaces {{current_version}}, {{target}}, {{arch}} and {{bundle_type}} in the endpoint's
// href (first in their percent-encoded form, as the path carries them, then as written, as the
// query carries them) and parses the result. `target` is the target override or, when none,
// the OS name. Fails with the URL parser's message.
base::Result<base::Url> build_request_url(const base::Url& endpoint,
                                          const base::Version& current_version,
                                          const PlatformIdentity& platform,
                                          const std::optional<std::string>& target_override);

}  // namespace ventarol::update
