#pragma once

// The minisign public-key and signature files, read from their text into records whose fields
// mirror the bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace ventarol::update {

// Signature algorithms: Ed25519 over the message itself, or over its BLAKE2b-512 hash.
inline constexpr std::string_view kAlgorithmPlain = "Ed";
inline constexpr std::string_view kAlgorithmHashed = "ED";
inline constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";

inline constexpr std::string_view kInvalidEncodingText = "Invalid encoding in minisign data";
inline constexpr std::string_view kUnsupportedAlgorithmText =
    "This signature algorithm is not supported by this implementation";

using KeyId = std::array<std::uint8_t, 8>;

// The 42-byte key record on the second line of a public-key file.
struct PublicKey {
    std::array<std::uint8_t, 2> algorithm;
    KeyId key_id;
    std::array<std::uint8_t, 32> key;
};

// A signature file: the 74-byte signature record (line 2), the trusted comment (line 3) and the
// global signature over signature + trusted comment (line 4).
struct SignatureFile {
    std::array<std::uint8_t, 2> algorithm;
    KeyId key_id;
    std::array<std::uint8_t, 64> signature;
    std::string trusted_comment;  // without its prefix
    std::array<std::uint8_t, 64> global_signature;

    bool signs_hash() const;
};

// Text of two lines: an untrusted comment (ignored), then the Base64 of the key record.
base::Result<PublicKey> read_public_key(std::string_view file_text);

// Text of four lines: untrusted comment, signature record, trusted comment, global signature.
base::Result<SignatureFile> read_signature(std::string_view file_text);

}  // namespace ventarol::update
