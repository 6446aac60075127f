/*
 * Splits the text of a key or signature file into lines, decodes the Base64 ones and cuts the
 * bytes into records. Both readers draw lines in file order from one Lines object and pass the
 * Base64 ones through decode_line, which insists on the exact record size, before take slices
 * fields at fixed offsets. A missing line, bad Base64 and a wrong size all give the same encoding
 * error; the algorithm marker is tested last and has its own.
 */
#include "update/minisign.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "base/base64.hpp"

namespace ventarol::update {

namespace {

// Marker, key id and key: 2 + 8 + 32 = 42 bytes, hence the offsets 0, 2 and 10 below. The
// signature record swaps the key for 64 signature bytes, which makes 74.
constexpr std::size_t kPublicKeySize = 42;
constexpr std::size_t kSignatureSize = 74;
constexpr std::size_t kGlobalSignatureSize = 64;

// Line by line, split at line feeds; a carriage return before a line feed is dropped, and a final
// line feed does not start another line.
class Lines {
  public:
    explicit Lines(std::string_view text) : rest_(text) {}

    // An empty line comes back as an empty view, so nullopt means that the text has run out:
    // "a\r\n\nb" gives "a", "", "b", then nullopt. The last line leaves rest_ as it was, so done_
    // is what stops it from being returned again.
    std::optional<std::string_view> next() {
        if (done_ || rest_.empty()) {
            return std::nullopt;
        }
        std::string_view line = rest_;
        const std::size_t end = rest_.find('\n');
        if (end == std::string_view::npos) {
            done_ = true;
        } else {
            line = rest_.substr(0, end);
            rest_.remove_prefix(end + 1);
            if (line.ends_with('\r')) {
                line.remove_suffix(1);
            }
        }
        return line;
    }

  private:
    // A view into the caller's text, which must outlive the returned lines too.
    std::string_view rest_;
    bool done_ = false;
};

std::unexpected<base::Error> invalid_encoding_error() {
    return base::fail(kInvalidEncodingText);
}

// A Base64 line holding exactly `size` bytes.
std::optional<std::vector<std::uint8_t>> decode_line(std::optional<std::string_view> line,
                                                     std::size_t size) {
    // Passing a missing line through lets callers nest lines.next() in the call and test once.
    if (!line) {
        return std::nullopt;
    }
    auto bytes = base::base64_decode(*line);
    if (!bytes || bytes->size() != size) {
        return std::nullopt;
    }
    return std::move(*bytes);
}

template <std::size_t N>
std::array<std::uint8_t, N> take(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // Nothing is bounds-checked here: `bytes` must hold offset + N bytes. The size check in
    // decode_line ensures that, as with take<64> at 10, which ends at 74.
    std::array<std::uint8_t, N> out{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
    return out;
}

bool is_supported(const std::array<std::uint8_t, 2>& algorithm) {
    const auto is = [&](std::string_view marker) {
        return algorithm[0] == static_cast<std::uint8_t>(marker[0]) &&
               algorithm[1] == static_cast<std::uint8_t>(marker[1]);
    };
    return is(kAlgorithmPlain) || is(kAlgorithmHashed);
}

}  // namespace

bool SignatureFile::signs_hash() const {
    // The two markers differ only in their second byte, so it decides alone once read_signature
    // has accepted the record.
    return algorithm[1] == static_cast<std::uint8_t>(kAlgorithmHashed[1]);
}

base::Result<PublicKey> read_public_key(std::string_view file_text) {
    Lines lines(file_text);
    if (!lines.next()) {
        return invalid_encoding_error();
    }
    const auto record = decode_line(lines.next(), kPublicKeySize);
    if (!record) {
        return invalid_encoding_error();
    }
    const PublicKey key{
        .algorithm = take<2>(*record, 0),
        .key_id = take<8>(*record, 2),
        .key = take<32>(*record, 10),
    };
    if (!is_supported(key.algorithm)) {
        return base::fail(kUnsupportedAlgorithmText);
    }
    return key;
}

base::Result<SignatureFile> read_signature(std::string_view file_text) {
    Lines lines(file_text);
    // Each next() moves on by one line, so these four statements must keep the file's order.
    const auto untrusted_comment = lines.next();
    const auto record = decode_line(lines.next(), kSignatureSize);
    const auto trusted_comment = lines.next();
    const auto global = decode_line(lines.next(), kGlobalSignatureSize);
    if (!untrusted_comment || !record || !trusted_comment || !global ||
        !trusted_comment->starts_with(kTrustedCommentPrefix)) {
        return invalid_encoding_error();
    }
    SignatureFile signature{
        .algorithm = take<2>(*record, 0),
        .key_id = take<8>(*record, 2),
        .signature = take<64>(*record, 10),
        .trusted_comment = std::string(trusted_comment->substr(kTrustedCommentPrefix.size())),
        .global_signature = take<64>(*global, 0),
    };
    if (!is_supported(signature.algorithm)) {
        return base::fail(kUnsupportedAlgorithmText);
    }
    return signature;
}

}  // namespace ventarol::update
