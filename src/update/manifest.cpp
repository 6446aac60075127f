#include "update/manifest.hpp"

#include "update/json_errors.hpp"

namespace ventarol::update {

namespace {

constexpr std::string_view kUrlNotSet = "the `url` field was not set on the updater response";
constexpr std::string_view kSignatureNotSet =
    "the `signature` field was not set on the updater response";
constexpr std::string_view kInvalidPubDate = "invalid value for `pub_date`: ";

constexpr std::string_view kExpectedString = "a string";
constexpr std::string_view kExpectedMap = "a map";
constexpr std::string_view kExpectedManifest = "a release manifest object";
constexpr std::string_view kExpectedPlatformEntry = "a platform entry object";

using Json = ManifestDocument;

// Marks a field as read; the second sighting of a name is a duplicate.
base::Result<void> first_sighting(bool& seen, std::string_view field) {
    if (seen) {
        return base::fail(duplicate_field_text(field));
    }
    seen = true;
    return {};
}

base::Result<std::string> read_string(const Json& value) {
    if (!value.is_string()) {
        return base::fail(invalid_type_text(value, kExpectedString));
    }
    return value.get<std::string>();
}

// A member where null means absent.
base::Result<std::optional<std::string>> read_optional_string(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    return read_string(value);
}

base::Result<base::Url> read_url(const Json& value) {
    auto text = read_string(value);
    if (!text) {
        return std::unexpected(text.error());
    }
    return base::Url::parse(*text);
}

base::Result<base::Version> read_version(const Json& value) {
    auto text = read_string(value);
    if (!text) {
        return std::unexpected(text.error());
    }
    return read_announced_version(*text);
}

base::Result<PlatformEntry> read_platform_entry(const Json& value) {
    if (!value.is_object()) {
        return base::fail(invalid_type_text(value, kExpectedPlatformEntry));
    }
    bool seen_url = false;
    bool seen_signature = false;
    std::optional<base::Url> url;
    std::optional<std::string> signature;
    for (const auto& [name, member] : value.items()) {
        if (name == "url") {
            if (auto ok = first_sighting(seen_url, "url"); !ok) {
                return std::unexpected(ok.error());
            }
            auto parsed = read_url(member);
            if (!parsed) {
                return std::unexpected(parsed.error());
            }
            url = std::move(*parsed);
        } else if (name == "signature") {
            if (auto ok = first_sighting(seen_signature, "signature"); !ok) {
                return std::unexpected(ok.error());
            }
            auto parsed = read_string(member);
            if (!parsed) {
                return std::unexpected(parsed.error());
            }
            signature = std::move(*parsed);
        }
    }
    if (!url) {
        return base::fail(missing_field_text("url"));
    }
    if (!signature) {
        return base::fail(missing_field_text("signature"));
    }
    return PlatformEntry{std::move(*url), std::move(*signature)};
}

// Platform keys map to entries; a key written twice keeps its last entry, as in any JSON map.
base::Result<std::optional<PlatformTable>> read_platforms(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_object()) {
        return base::fail(invalid_type_text(value, kExpectedMap));
    }
    PlatformTable table;
    for (const auto& [key, member] : value.items()) {
        auto entry = read_platform_entry(member);
        if (!entry) {
            return std::unexpected(entry.error());
        }
        table.insert_or_assign(key, std::move(*entry));
    }
    return table;
}

// What the walk over the top-level members collects, before the checks that need all of them.
struct Members {
    bool seen_version = false;
    bool seen_notes = false;
    bool seen_pub_date = false;
    bool seen_platforms = false;
    bool seen_url = false;
    bool seen_signature = false;

    std::optional<base::Version> version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::optional<PlatformTable> platforms;
    std::optional<base::Url> url;
    std::optional<std::string> signature;
};

// Reads one top-level member into `out`; unknown names are ignored.
base::Result<void> read_member(std::string_view name, const Json& value, Members& out) {
    if (name == "version" || name == "name") {
        if (auto ok = first_sighting(out.seen_version, "version"); !ok) {
            return ok;
        }
        auto version = read_version(value);
        if (!version) {
            return std::unexpected(version.error());
        }
        out.version = std::move(*version);
    } else if (name == "notes") {
        if (auto ok = first_sighting(out.seen_notes, "notes"); !ok) {
            return ok;
        }
        auto notes = read_optional_string(value);
        if (!notes) {
            return std::unexpected(notes.error());
        }
        out.notes = std::move(*notes);
    } else if (name == "pub_date") {
        if (auto ok = first_sighting(out.seen_pub_date, "pub_date"); !ok) {
            return ok;
        }
        auto text = read_optional_string(value);
        if (!text) {
            return std::unexpected(text.error());
        }
        out.pub_date = std::move(*text);
    } else if (name == "platforms") {
        if (auto ok = first_sighting(out.seen_platforms, "platforms"); !ok) {
            return ok;
        }
        auto platforms = read_platforms(value);
        if (!platforms) {
            return std::unexpected(platforms.error());
        }
        out.platforms = std::move(*platforms);
    } else if (name == "url") {
        if (auto ok = first_sighting(out.seen_url, "url"); !ok) {
            return ok;
        }
        if (!value.is_null()) {
            auto url = read_url(value);
            if (!url) {
                return std::unexpected(url.error());
            }
            out.url = std::move(*url);
        }
    } else if (name == "signature") {
        if (auto ok = first_sighting(out.seen_signature, "signature"); !ok) {
            return ok;
        }
        auto signature = read_optional_string(value);
        if (!signature) {
            return std::unexpected(signature.error());
        }
        out.signature = std::move(*signature);
    }
    return {};
}

// Whether arrays and objects in `text` nest deeper than `limit`. Brackets inside strings do not
// count; whether the text is JSON at all is the parser's to say.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::optional<ManifestDocument> parse_manifest_document(std::string_view body) {
    if (nests_deeper_than(body, kMaxManifestNesting)) {
        return std::nullopt;
    }
    auto document = ManifestDocument::parse(body, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) {
        return std::nullopt;
    }
    return document;
}

base::Result<ReleaseManifest> decode_manifest(const ManifestDocument& document) {
    if (!document.is_object()) {
        return base::fail(invalid_type_text(document, kExpectedManifest));
    }

    // 1. The members, in written order.
    Members members;
    for (const auto& [name, value] : document.items()) {
        if (auto ok = read_member(name, value, members); !ok) {
            return std::unexpected(ok.error());
        }
    }
    if (!members.version) {
        return base::fail(missing_field_text("version"));
    }

    ReleaseManifest manifest;
    manifest.version = std::move(*members.version);
    manifest.notes = std::move(members.notes);
    manifest.platforms = std::move(members.platforms);
    manifest.url = std::move(members.url);
    manifest.signature = std::move(members.signature);

    // 2. The publication date.
    if (members.pub_date) {
        auto date = base::parse_rfc3339(*members.pub_date);
        if (!date) {
            return base::fail(std::string{kInvalidPubDate} + date.error().text);
        }
        manifest.pub_date = *date;
    }

    // 3. The flat form needs its own download URL and signature; "url" is asked for first.
    if (!manifest.platforms) {
        if (!manifest.url) {
            return base::fail(std::string{kUrlNotSet});
        }
        if (!manifest.signature) {
            return base::fail(std::string{kSignatureNotSet});
        }
    }
    return manifest;
}

base::Result<base::Version> read_announced_version(std::string_view text) {
    while (text.starts_with('v')) {
        text.remove_prefix(1);
    }
    return base::Version::parse(text);
}

}  // namespace ventarol::update
