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
        member_ = &open_.back()->get_ref<Json::object_t&>().emplace(name, Json{}).first->second;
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
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            auto& elements = parent.get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *member_ = std::move(value);
        return member_;
    }

    bool open(Json::value_t type) {
        if (open_.size() == kMaxManifestNesting) {
            return false;
        }
        open_.push_back(place(Json(type)));
        return true;
    }

    bool scalar(Json value) {
        place(std::move(value));
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    Json root_;
    std::vector<Json*> open_;  // the arrays and objects not yet closed, outermost first
    Json* member_ = nullptr;   // the member of the innermost object whose name came last
};

// The plain JSON value of `value`, whose texts and arrays it takes over.
nlohmann::json to_plain_json(Json&& value) {
    using Type = Json::value_t;
    switch (value.type()) {
        case Type::object: {
            nlohmann::json object = nlohmann::json::object();
            for (auto& [name, member] : value.get_ref<Json::object_t&>()) {
                object[name] = to_plain_json(std::move(member));
            }
            return object;
        }
        case Type::array: {
            nlohmann::json array = nlohmann::json::array();
            auto& elements = value.get_ref<Json::array_t&>();
            array.get_ref<nlohmann::json::array_t&>().reserve(elements.size());
            for (Json& element : elements) {
                array.push_back(to_plain_json(std::move(element)));
            }
            return array;
        }
        case Type::string:
            return std::move(value.get_ref<Json::string_t&>());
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
    VENTAROL_TRY(text, read_string(value));
    return base::Url::parse(*text);
}

base::Result<std::optional<base::Url>> read_optional_url(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    return read_url(value);
}

base::Result<base::Version> read_version(const Json& value) {
    VENTAROL_TRY(text, read_string(value));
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
    std::optional<std::string> pub_date;
    std::optional<PlatformTable> platforms;
    std::optional<base::Url> url;
    std::optional<std::string> signature;
};

// For the optional members a null counts as absent; a null "version" is of the wrong type.
constexpr std::array<Field<Members>, 6> kManifestFields{{
    {"version", "name", into<&Members::version, read_version>},
    {"notes", "", into<&Members::notes, read_optional_string>},
    {"pub_date", "", into<&Members::pub_date, read_optional_string>},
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

nlohmann::json raw_manifest(ManifestDocument document) {
    return to_plain_json(std::move(document));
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
