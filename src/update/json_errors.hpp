#pragma once

// Texts for JSON values of the wrong type, in the JSON reader's usual wording:
// "invalid type: integer `5`, expected a string", "invalid type: null, expected a map".

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace ventarol::update {

// Names a JSON value the way a type error shows it: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
template <class Json>
std::string describe_json_value(const Json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
        case Type::null:
            return "null";
        case Type::boolean:
            return std::string{"boolean `"} + (value.template get<bool>() ? "true" : "false") + "`";
        case Type::number_integer:
        case Type::number_unsigned:
            return "integer `" + value.dump() + "`";
        case Type::number_float:
            return "floating point `" + value.dump() + "`";
        case Type::string:
            return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        case Type::array:
            return "sequence";
        case Type::object:
            return "map";
        case Type::binary:
        case Type::discarded:
            break;
    }
    return "value";
}

template <class Json>
std::string invalid_type_text(const Json& value, std::string_view expected) {
    return "invalid type: " + describe_json_value(value) + ", expected " + std::string{expected};
}

inline std::string missing_field_text(std::string_view field) {
    return "missing field `" + std::string{field} + "`";
}

inline std::string duplicate_field_text(std::string_view field) {
    return "duplicate field `" + std::string{field} + "`";
}

}  // namespace ventarol::update
