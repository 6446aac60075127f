#pragma once

// The signature check of an update package: a minisign signature, made with the key that the
// settings carry, over exactly these package bytes and, when the signer named one, for exactly
// the announced version.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "update/minisign.hpp"

namespace ventarol::update {

// `signature_base64` is the Base64 of the signature file as the release manifest carries it;
// `pubkey_base64` the Base64 of the public-key file; `announced_version` the version text that
// the update endpoint announced.
base::Result<void> verify_signature(std::span<const std::uint8_t> package,
                                    std::string_view signature_base64,
                                    std::string_view pubkey_base64,
                                    std::string_view announced_version,
                                    bool require_signed_version);

// The same check, prepared before the package arrives. Minisign's default signatures sign the
// BLAKE2b-512 hash of the package, and the key, the signature and its trusted comment are all
// known up front, so the package can be hashed piece by piece while it downloads; check() then
// has only the signature arithmetic left. Legacy signatures (over the bytes themselves) are
// checked in one pass at the end. check() gives exactly what verify_signature() gives: the
// same checks, in the same order, with the same texts.
class SignatureCheck {
  public:
    SignatureCheck(std::string_view signature_base64, std::string_view pubkey_base64,
                   std::string announced_version, bool require_signed_version);
    ~SignatureCheck();
    SignatureCheck(SignatureCheck&&) noexcept;
    SignatureCheck& operator=(SignatureCheck&&) noexcept;

    // The package's next bytes, in order from its first byte.
    void absorb(std::span<const std::uint8_t> piece);

    // Checks `package`. The hash of the absorbed bytes stands for the package's only when they
    // were exactly as many as the package has, so a caller must absorb the package itself;
    // when nothing or too little was absorbed the package is hashed here.
    base::Result<void> check(std::span<const std::uint8_t> package) const;

  private:
    struct Keys {
        PublicKey key;
        SignatureFile signature;
    };
    struct HashState;

    base::Result<Keys> keys_;
    std::string announced_version_;
    bool require_signed_version_;
    std::unique_ptr<HashState> hash_;  // only for pre-hashed signatures that read well
    std::uint64_t absorbed_ = 0;
};

// The checks of verify_signature that need no package, with its texts and in its order, for a
// publisher who judges a release before any client downloads it: the public key (when given)
// and the signature decode, the signature was made with that key and its global signature
// binds its trusted comment, and the version it was signed for is the announced one.
base::Result<void> check_signature_without_package(std::string_view signature_base64,
                                                   std::optional<std::string_view> pubkey_base64,
                                                   std::string_view announced_version,
                                                   bool require_signed_version);

}  // namespace ventarol::update
