#include "update/manifest.hpp"

#include <array>
#include <utility>
#include <vector>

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

// The objects of a manifest have a few members each: room for four from the start spares the
// first regrowths of each.
constexpr std::size_t kObjectCapacity = 4;

// Builds the document from the JSON reader's events, in the one pass that also checks the
// syntax. Each member is appended to its object, so a repeated name stays visible to the
// decoder; an array or object that would open past kMaxManifestNesting stops the reader.
class DocumentBuilder {
  public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(number_float_t value, const string_t&) { return scalar(Json(value)); }
    // Texts are copied: the reader reuses its buffer, which a move would take from it.
    bool string(string_t& value) { return scalar(Json(value)); }
    bool binary(binary_t&) { return false; }  // JSON text holds none

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool key(const string_t& name) {
        member_ = &innermost().get_ref<Json::object_t&>().emplace(name, Json{}).first->second;
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) {
        return false;
    }

    Json take() { return std::move(root_); }

  private:
    // Places a value where the reader stands: the root, the next array element or the member
    // whose name came last.
    Json* place(Json value) {
        if (depth_ == 0) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = innermost();
        if (parent.is_array()) {
            auto& elements = parent.get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *member_ = std::move(value);
        return member_;
    }

    bool open(Json::value_t type) {
        if (depth_ == kMaxManifestNesting) {
            return false;
        }
        Json* opened = place(Json(type));
        if (type == Json::value_t::object) {
            opened->get_ref<Json::object_t&>().reserve(kObjectCapacity);
        }
        open_[depth_++] = opened;
        return true;
    }

    bool scalar(Json value) {
        place(std::move(value));
        return true;
    }

    bool close() {
        --depth_;
        return true;
    }

    Json& innermost() { return *open_[depth_ - 1]; }

    Json root_;
    // The arrays and objects not yet closed, outermost first.
    std::array<Json*, kMaxManifestNesting> open_{};
    std::size_t depth_ = 0;
    Json* member_ = nullptr;  // the member of the innermost object whose name came last
};

// The plain JSON value of `value`.
nlohmann::json to_plain_json(const Json& value) {
    using Type = Json::value_t;
    switch (value.type()) {
        case Type::object: {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [name, member] : value.get_ref<const Json::object_t&>()) {
                object[name] = to_plain_json(member);
            }
            return object;
        }
        case Type::array: {
            nlohmann::json array = nlohmann::json::array();
            const auto& elements = value.get_ref<const Json::array_t&>();
            array.get_ref<nlohmann::json::array_t&>().reserve(elements.size());
            for (const Json& element : elements) {
                array.push_back(to_plain_json(element));
            }
            return array;
        }
        case Type::string:
            return value.get_ref<const Json::string_t&>();
        case Type::boolean:
            return value.get<bool>();
        case Type::number_integer:
            return value.get<Json::number_integer_t>();
        case Type::number_unsigned:
            return value.get<Json::number_unsigned_t>();
        case Type::number_float:
            return value.get<Json::number_float_t>();
        case Type::null:
        case Type::binary:
        case Type::discarded:
            break;
    }
    return nullptr;
}

// ---- Member values ----

// The text of a string value, in the document.
base::Result<std::string_view> read_text(const Json& value) {
    if (!value.is_string()) {
        return base::fail(invalid_type_text(value, kExpectedString));
    }
    return std::string_view{value.get_ref<const Json::string_t&>()};
}

base::Result<std::string> read_string(const Json& value) {
    VENTAROL_TRY(text, read_text(value));
    return std::string{*text};
}

// Members where null means absent.
base::Result<std::optional<std::string>> read_optional_string(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    return read_string(value);
}

base::Result<std::optional<std::string_view>> read_optional_text(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    return read_text(value);
}

base::Result<base::Url> read_url(const Json& value) {
    VENTAROL_TRY(text, read_text(value));
    return base::Url::parse(*text);
}

base::Result<std::optional<base::Url>> read_optional_url(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    return read_url(value);
}

base::Result<base::Version> read_version(const Json& value) {
    VENTAROL_TRY(text, read_text(value));
    return read_announced_version(*text);
}

// ---- Objects read member by member ----

// A member an object may hold: its name, a second name that stands for it, and how its value
// is read into its slot of `Out`.
template <class Out>
struct Field {
    std::string_view name;
    std::string_view alias;  // empty: none
    base::Result<void> (*read)(const Json& value, Out& out);
};

// Reads a member's value with `reader` into the slot `slot` of `out`.
template <auto slot, auto reader, class Out>
base::Result<void> into(const Json& value, Out& out) {
    VENTAROL_TRY(parsed, reader(value));
    out.*slot = std::move(*parsed);
    return {};
}

// Reads the members of `object` named in `fields`, in written order; the first bad one fails,
// and a field's second sighting (under either of its names) is a duplicate. Unknown names are
// ignored.
template <class Out, std::size_t size>
base::Result<void> read_fields(const Json& object, const std::array<Field<Out>, size>& fields,
                               Out& out) {
    std::array<bool, size> seen{};
    for (const auto& [name, value] : object.get_ref<const Json::object_t&>()) {
        for (std::size_t i = 0; i < size; ++i) {
            const Field<Out>& field = fields[i];
            if (name != field.name && (field.alias.empty() || name != field.alias)) {
                continue;
            }
            if (std::exchange(seen[i], true)) {
                return base::fail(duplicate_field_text(field.name));
            }
            VENTAROL_TRY_VOID(field.read(value, out));
            break;
        }
    }
    return {};
}

struct EntryMembers {
    std::optional<base::Url> url;
    std::optional<std::string> signature;
};

constexpr std::array<Field<EntryMembers>, 2> kEntryFields{{
    {"url", "", into<&EntryMembers::url, read_url>},
    {"signature", "", into<&EntryMembers::signature, read_string>},
}};

base::Result<PlatformEntry> read_platform_entry(const Json& value) {
    if (!value.is_object()) {
        return base::fail(invalid_type_text(value, kExpectedPlatformEntry));
    }
    EntryMembers members;
    VENTAROL_TRY_VOID(read_fields(value, kEntryFields, members));
    if (!members.url) {
        return base::fail(missing_field_text("url"));
    }
    if (!members.signature) {
        return base::fail(missing_field_text("signature"));
    }
    return PlatformEntry{std::move(*members.url), std::move(*members.signature)};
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
    for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
        VENTAROL_TRY(entry, read_platform_entry(member));
        table.insert_or_assign(key, std::move(*entry));
    }
    return table;
}

// What the walk over the top-level members collects, before the checks that need all of them.
struct Members {
    std::optional<base::Version> version;
    std::optional<std::string> notes;
    std::optional<std::string_view> pub_date;  // in the document
    std::optional<PlatformTable> platforms;
    std::optional<base::Url> url;
    std::optional<std::string> signature;
};

// For the optional members a null counts as absent; a null "version" is of the wrong type.
constexpr std::array<Field<Members>, 6> kManifestFields{{
    {"version", "name", into<&Members::version, read_version>},
    {"notes", "", into<&Members::notes, read_optional_string>},
    {"pub_date", "", into<&Members::pub_date, read_optional_text>},
    {"platforms", "", into<&Members::platforms, read_platforms>},
    {"url", "", into<&Members::url, read_optional_url>},
    {"signature", "", into<&Members::signature, read_optional_string>},
}};

}  // namespace

std::optional<ManifestDocument> parse_manifest_document(std::string_view body) {
    DocumentBuilder builder;
    if (!ManifestDocument::sax_parse(body, &builder)) {
        return std::nullopt;
    }
    return builder.take();
}

nlohmann::json raw_manifest(const ManifestDocument& document) {
    return to_plain_json(document);
}

base::Result<ReleaseManifest> decode_manifest(const ManifestDocument& document) {
    if (!document.is_object()) {
        return base::fail(invalid_type_text(document, kExpectedManifest));
    }

    // 1. The members, in written order.
    Members members;
    VENTAROL_TRY_VOID(read_fields(document, kManifestFields, members));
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
            return base::fail(kUrlNotSet);
        }
        if (!manifest.signature) {
            return base::fail(kSignatureNotSet);
        }
    }
    return manifest;
}

base::Result<base::Version> read_announced_version(std::string_view text) {
    return base::Version::parse(base::without_leading_v(text));
}

}  // namespace ventarol::update
