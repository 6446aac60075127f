#pragma once

// The signature check of an update package: a minisign signature, made with the key that the
// settings carry, over exactly these package bytes and, when the signer named one, for exactly
// the announced version.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/error.hpp"

namespace ventarol::update {

// `signature_base64` is the Base64 of the signature file as the release manifest carries it;
// `pubkey_base64` the Base64 of the public-key file; `announced_version` the version text that
// the update endpoint announced.
base::Result<void> verify_signature(std::span<const std::uint8_t> package,
                                    std::string_view signature_base64,
                                    std::string_view pubkey_base64,
                                    std::string_view announced_version,
                                    bool require_signed_version);

// The checks of verify_signature that need no package, with its texts and in its order, for a
// publisher who judges a release before any client downloads it: the public key (when given)
// and the signature decode, the signature was made with that key and its global signature
// binds its trusted comment, and the version it was signed for is the announced one.
base::Result<void> check_signature_without_package(std::string_view signature_base64,
                                                   std::optional<std::string_view> pubkey_base64,
                                                   std::string_view announced_version,
                                                   bool require_signed_version);

}  // namespace ventarol::update
