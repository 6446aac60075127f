#pragma once

// The manifest document written out with each value's kind before it, for comparing two readers:
// dump() alone writes 5 the same whether it was read as a signed or an unsigned integer.

#include <nlohmann/json.hpp>
#include <string>

#include "update/manifest.hpp"

namespace ventarol::test_support {

inline std::string with_kinds(const update::ManifestDocument& value) {
    std::string text = std::to_string(static_cast<int>(value.type()));
    if (value.is_object()) {
        text += "{";
        for (const auto& [name, member] :
             value.get_ref<const update::ManifestDocument::object_t&>()) {
            text += nlohmann::json(name).dump() + ":" + with_kinds(member) + ",";
        }
        return text + "}";
    }
    if (value.is_array()) {
        text += "[";
        for (const auto& element : value) {
            text += with_kinds(element) + ",";
        }
        return text + "]";
    }
    return text + value.dump();
}

}  // namespace ventarol::test_support
