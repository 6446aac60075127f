#include "update/manifest.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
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

// Bytes a string may hold as they are: ASCII from the space up (DEL too), other than the quote
// and the backslash. Control characters must be escaped; bytes from 0x80 start UTF-8 sequences,
// checked apart.
constexpr std::array<bool, 256> kPlainStringBytes = [] {
    std::array<bool, 256> plain{};
    for (std::size_t byte = 0x20; byte < 0x80; ++byte) {
        plain[byte] = byte != '"' && byte != '\\';
    }
    return plain;
}();

// Reads a JSON text into a document in one pass over it, by the rules of the JSON library the
// rest of the program reads JSON with: it accepts and refuses the same texts and gives each value
// the same kind. Each member is appended to its object, so a repeated name stays visible to the
// decoder; an array or object that would open past kMaxManifestNesting refuses the text.
class DocumentReader {
  public:
    explicit DocumentReader(std::string_view text)
        : at_(text.data()), end_(text.data() + text.size()) {}

    std::optional<Json> read() {
        // A UTF-8 byte-order mark may open the text.
        if (end_ - at_ >= 3 && std::string_view{at_, 3} == "\xEF\xBB\xBF") {
            at_ += 3;
        }
        Json root;
        skip_whitespace();
        if (!read_value(root, 0)) {
            return std::nullopt;
        }
        // Nothing but whitespace may follow the value. The library takes a NUL byte where a token
        // may start for the end of the text, as in a C string, and reads no further.
        skip_whitespace();
        if (at_ != end_ && *at_ != '\0') {
            return std::nullopt;
        }
        return root;
    }

  private:
    // The byte where the reader stands, or -1 at the end of the text.
    int peek() const { return at_ == end_ ? -1 : static_cast<unsigned char>(*at_); }

    bool consume(char expected) {
        if (at_ == end_ || *at_ != expected) {
            return false;
        }
        ++at_;
        return true;
    }

    void skip_whitespace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) {
            ++at_;
        }
    }

    // `depth`: the arrays and objects open around the value.
    bool read_value(Json& out, std::size_t depth) {
        switch (peek()) {
            case '{':
                ++at_;
                return read_object(out, depth);
            case '[':
                ++at_;
                return read_array(out, depth);
            case '"':
                ++at_;
                out = Json(Json::value_t::string);
                return read_string(out.get_ref<Json::string_t&>());
            case 't':
                out = true;
                return read_word("true");
            case 'f':
                out = false;
                return read_word("false");
            case 'n':
                out = nullptr;
                return read_word("null");
            default:
                return read_number(out);
        }
    }

    bool read_word(std::string_view word) {
        if (std::string_view{at_, static_cast<std::size_t>(end_ - at_)}.starts_with(word)) {
            at_ += word.size();
            return true;
        }
        return false;
    }

    bool read_object(Json& out, std::size_t depth) {
        if (depth == kMaxManifestNesting) {
            return false;
        }
        out = Json(Json::value_t::object);
        auto& members = out.get_ref<Json::object_t&>();
        members.reserve(kObjectCapacity);
        skip_whitespace();
        if (consume('}')) {
            return true;
        }
        while (true) {
            std::string name;
            if (!consume('"') || !read_string(name)) {
                return false;
            }
            skip_whitespace();
            if (!consume(':')) {
                return false;
            }
            skip_whitespace();
            // The member stays where it is while its value is read: only its own value grows.
            Json& value = members.emplace(std::move(name), Json{}).first->second;
            if (!read_value(value, depth + 1)) {
                return false;
            }
            skip_whitespace();
            if (consume('}')) {
                return true;
            }
            if (!consume(',')) {
                return false;
            }
            skip_whitespace();
        }
    }

    bool read_array(Json& out, std::size_t depth) {
        if (depth == kMaxManifestNesting) {
            return false;
        }
        out = Json(Json::value_t::array);
        auto& elements = out.get_ref<Json::array_t&>();
        skip_whitespace();
        if (consume(']')) {
            return true;
        }
        while (true) {
            if (!read_value(elements.emplace_back(), depth + 1)) {
                return false;
            }
            skip_whitespace();
            if (consume(']')) {
                return true;
            }
            if (!consume(',')) {
                return false;
            }
            skip_whitespace();
        }
    }

    // The rest of a string after its opening quote. Runs of bytes that stand as they are, valid
    // UTF-8 sequences included, are appended whole.
    bool read_string(std::string& out) {
        const char* run = at_;
        while (true) {
            const char* plain = at_;
            while (plain != end_ && kPlainStringBytes[static_cast<unsigned char>(*plain)]) {
                ++plain;
            }
            at_ = plain;
            if (at_ == end_) {
                return false;  // no closing quote
            }
            const auto byte = static_cast<unsigned char>(*at_);
            if (byte >= 0x80) {
                if (!skip_utf8_sequence()) {
                    return false;
                }
                continue;
            }
            out.append(run, static_cast<std::size_t>(at_ - run));
            ++at_;
            if (byte == '"') {
                return true;
            }
            if (byte != '\\' || !read_escape(out)) {
                return false;  // a control character or a bad escape
            }
            run = at_;
        }
    }

    // One UTF-8 sequence of two to four bytes. The range of the second byte depends on the first:
    // it refuses overlong forms, encoded UTF-16 surrogates and values above U+10FFFF.
    bool skip_utf8_sequence() {
        const auto lead = static_cast<unsigned char>(*at_);
        std::ptrdiff_t length = 4;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : low;
            high = lead == 0xED ? 0x9F : high;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            low = lead == 0xF0 ? 0x90 : low;
            high = lead == 0xF4 ? 0x8F : high;
        } else {
            return false;  // a continuation byte, or a lead of no valid sequence
        }
        if (end_ - at_ < length) {
            return false;
        }
        const auto second = static_cast<unsigned char>(at_[1]);
        if (second < low || second > high) {
            return false;
        }
        for (std::ptrdiff_t i = 2; i < length; ++i) {
            const auto next = static_cast<unsigned char>(at_[i]);
            if (next < 0x80 || next > 0xBF) {
                return false;
            }
        }
        at_ += length;
        return true;
    }

    // The escape after a backslash.
    bool read_escape(std::string& out) {
        if (at_ == end_) {
            return false;
        }
        const char escape = *at_++;
        switch (escape) {
            case '"':
            case '\\':
            case '/':
                out += escape;
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                return read_unicode_escape(out);
            default:
                return false;
        }
    }

    // \uXXXX after its "\u", appended as UTF-8. A character outside the first plane is written as
    // a pair of such escapes, a high surrogate and then a low one; a surrogate alone is refused.
    bool read_unicode_escape(std::string& out) {
        const std::optional<char32_t> first = read_hex4();
        if (!first || (*first >= 0xDC00 && *first <= 0xDFFF)) {
            return false;
        }
        char32_t code_point = *first;
        if (*first >= 0xD800 && *first <= 0xDBFF) {
            if (!consume('\\') || !consume('u')) {
                return false;
            }
            const std::optional<char32_t> second = read_hex4();
            if (!second || *second < 0xDC00 || *second > 0xDFFF) {
                return false;
            }
            code_point = 0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00);
        }
        append_utf8(out, code_point);
        return true;
    }

    std::optional<char32_t> read_hex4() {
        if (end_ - at_ < 4) {
            return std::nullopt;
        }
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char digit = *at_++;
            value <<= 4;
            if (digit >= '0' && digit <= '9') {
                value |= static_cast<char32_t>(digit - '0');
            } else if (digit >= 'a' && digit <= 'f') {
                value |= static_cast<char32_t>(digit - 'a' + 10);
            } else if (digit >= 'A' && digit <= 'F') {
                value |= static_cast<char32_t>(digit - 'A' + 10);
            } else {
                return std::nullopt;
            }
        }
        return value;
    }

    static void append_utf8(std::string& out, char32_t code_point) {
        const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
        if (code_point < 0x80) {
            out += byte(code_point);
        } else if (code_point < 0x800) {
            out += byte(0xC0 | (code_point >> 6));
            out += byte(0x80 | (code_point & 0x3F));
        } else if (code_point < 0x10000) {
            out += byte(0xE0 | (code_point >> 12));
            out += byte(0x80 | ((code_point >> 6) & 0x3F));
            out += byte(0x80 | (code_point & 0x3F));
        } else {
            out += byte(0xF0 | (code_point >> 18));
            out += byte(0x80 | ((code_point >> 12) & 0x3F));
            out += byte(0x80 | ((code_point >> 6) & 0x3F));
            out += byte(0x80 | (code_point & 0x3F));
        }
    }

    bool at_digit() const { return at_ != end_ && *at_ >= '0' && *at_ <= '9'; }

    // One or more digits.
    bool skip_digits() {
        if (!at_digit()) {
            return false;
        }
        while (at_digit()) {
            ++at_;
        }
        return true;
    }

    // A number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?. An integer is unsigned when it
    // has no sign and fits 64 bits, signed when it has one and fits 64 bits ("-0" too); any other
    // number is the nearest double, zero (with its sign) when too small for one, and refused when
    // too large.
    bool read_number(Json& out) {
        const char* start = at_;
        const bool negative = consume('-');
        const char* integer_part = at_;
        if (!consume('0') && !skip_digits()) {
            return false;
        }
        const char* integer_end = at_;
        bool integral = true;
        if (consume('.')) {
            integral = false;
            if (!skip_digits()) {
                return false;
            }
        }
        const char* exponent = nullptr;
        if (consume('e') || consume('E')) {
            integral = false;
            exponent = at_;
            if (!consume('+')) {
                consume('-');
            }
            if (!skip_digits()) {
                return false;
            }
        }
        if (integral) {
            if (negative) {
                Json::number_integer_t value = 0;
                if (std::from_chars(start, at_, value).ec == std::errc{}) {
                    out = value;
                    return true;
                }
            } else {
                Json::number_unsigned_t value = 0;
                if (std::from_chars(start, at_, value).ec == std::errc{}) {
                    out = value;
                    return true;
                }
            }
        }
        Json::number_float_t value = 0;
        if (std::from_chars(start, at_, value).ec == std::errc::result_out_of_range) {
            // from_chars leaves the value unset. The library reads with strtod, which gives
            // infinity for a number too large, and then refuses it; one too small is zero.
            if (first_digit_power(integer_part, integer_end, exponent) >= 0) {
                return false;
            }
            value = negative ? -0.0 : 0.0;
        }
        out = value;
        return true;
    }

    // The power of ten of the first nonzero digit of a number written with digits from
    // `integer_part` (the point, if any, at `integer_end`) and the exponent at `exponent` (none:
    // null). It is only asked of numbers outside double's range, where its sign tells which end.
    std::int64_t first_digit_power(const char* integer_part, const char* integer_end,
                                   const char* exponent) const {
        std::int64_t power = integer_end - integer_part - 1;
        if (*integer_part == '0' && integer_end != at_ && *integer_end == '.') {
            // "0.000d": the power of the first nonzero digit after the point
            power = -1;
            for (const char* digit = integer_end + 1; digit < at_ && *digit == '0'; ++digit) {
                --power;
            }
        }
        if (exponent != nullptr) {
            const bool exponent_negative = *exponent == '-';
            if (*exponent == '-' || *exponent == '+') {
                ++exponent;
            }
            // Saturates far beyond any power the digits of a text could offset.
            constexpr std::int64_t kSaturated = std::int64_t{1} << 52;
            std::int64_t value = 0;
            for (; exponent < at_ && value < kSaturated; ++exponent) {
                value = value * 10 + (*exponent - '0');
            }
            power += exponent_negative ? -value : value;
        }
        return power;
    }

    const char* at_;
    const char* end_;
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
    return DocumentReader{body}.read();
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
