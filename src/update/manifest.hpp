#pragma once

// The release manifest that an update endpoint answers with, and its decoder.

#include <cstddef>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/rfc3339.hpp"
#include "base/semver.hpp"
#include "base/url.hpp"

namespace ventarol::update {

// An object type for JSON documents that keeps every member in written order, a repeated name
// included: the decoder refuses a repeated field, which a map-backed document would have
// silently merged. parse_manifest_document inserts every member through emplace, which appends.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
struct MemberList : nlohmann::ordered_map<Key, T, IgnoredLess, Allocator> {
    using Base = nlohmann::ordered_map<Key, T, IgnoredLess, Allocator>;
    using Base::Base;

    std::pair<typename Base::iterator, bool> emplace(Key&& key, T&& value) {
        Base::Container::emplace_back(std::move(key), std::move(value));
        return {std::prev(this->end()), true};
    }
    std::pair<typename Base::iterator, bool> emplace(const Key& key, T&& value) {
        return emplace(Key{key}, std::move(value));
    }
    T& operator[](const Key& key) { return emplace(key, T{}).first->second; }
    const T& operator[](const Key& key) const { return Base::at(key); }
};

using ManifestDocument = nlohmann::basic_json<MemberList>;

// Arrays and objects nested deeper than this make a body count as not JSON. A manifest needs
// three levels; without a bound, a 4 MiB body of brackets builds about 150 MB of nested values.
inline constexpr std::size_t kMaxManifestNesting = 128;

// The JSON document of a response body, read in one pass, or nullopt when the body is not JSON
// or nests deeper than kMaxManifestNesting. Objects keep every member, repeated names included,
// in written order.
std::optional<ManifestDocument> parse_manifest_document(std::string_view body);

// The document as the plain JSON value the body holds, as any JSON reader gives it: of a name
// written twice in one object, the last member stands.
nlohmann::json raw_manifest(const ManifestDocument& document);

struct PlatformEntry {
    base::Url url;
    std::string signature;
};

using PlatformTable = std::map<std::string, PlatformEntry, std::less<>>;

struct ReleaseManifest {
    base::Version version;  // "version", or its second name "name"; leading 'v's dropped
    std::optional<std::string> notes;
    std::optional<base::OffsetDateTime> pub_date;
    std::optional<PlatformTable> platforms;  // absent: the flat form
    std::optional<base::Url> url;            // always set in the flat form
    std::optional<std::string> signature;    // always set in the flat form
};

// The announced version as the decoder reads "version": a semantic version, possibly written
// with leading 'v's, which are dropped. Fails with the version parser's message.
base::Result<base::Version> read_announced_version(std::string_view text);

// Decodes a release manifest. Members are read in written order and the first bad one fails:
// "duplicate field `{}`", "invalid type: {found}, expected {what}" (found: null,
// boolean `true`, integer `5`, floating point `1.5`, string "x", sequence, map), the version
// parser's or URL parser's message. Then "missing field `version`"; then "pub_date"
// ("invalid value for `pub_date`: " + the date parser's message); then, in the flat form, the
// missing "url" and "signature" texts. Inside a platform entry: "missing field `url`" or
// "missing field `signature`".
base::Result<ReleaseManifest> decode_manifest(const ManifestDocument& document);

}  // namespace ventarol::update
