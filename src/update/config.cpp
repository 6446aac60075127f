/*
 * Decodes the updater's JSON settings into an UpdaterConfig and gives up at the first fault.
 * Members are read in a fixed order, endpoints, pubkey, windows and then the two flags, so of
 * several faults the earliest in that order is the one reported. Each reader tests the JSON type
 * before taking the value, because the JSON library throws on a mismatch while callers here expect
 * a Result. Only pubkey is required; other missing members leave the defaults, and unknown members
 * are ignored.
 */
#include "update/config.hpp"

#include <optional>
#include <string_view>

#include "update/json_errors.hpp"

namespace ventarol::update {

namespace {

constexpr std::string_view kInsecureEndpoint =
    "The configured updater endpoint must use a secure protocol like `https`.";

using Json = nlohmann::ordered_json;

// The member under `name`, or under its second spelling; null when neither is there.
const Json* member(const Json& object, std::string_view name, std::string_view alias = {}) {
    // A member that is present but null is found too, so callers see a JSON null, not a null
    // pointer. The first spelling wins when both are there. The result points into the object and
    // is valid only as long as that lives unchanged.
    if (auto it = object.find(name); it != object.end()) {
        return &*it;
    }
    if (!alias.empty()) {
        if (auto it = object.find(alias); it != object.end()) {
            return &*it;
        }
    }
    return nullptr;
}

base::Result<std::vector<base::Url>> read_endpoints(const Json& value) {
    if (!value.is_array()) {
        return base::fail(invalid_type_text(value, "a sequence"));
    }
    std::vector<base::Url> endpoints;
    for (const Json& item : value) {
        if (!item.is_string()) {
            return base::fail(invalid_type_text(item, "a string"));
        }
        VENTAROL_TRY(url, base::Url::parse(item.get_ref<const std::string&>()));
        // One endpoint with another scheme rejects the whole list, not just that entry.
        if (url->scheme() != "https") {
            return base::fail(kInsecureEndpoint);
        }
        endpoints.push_back(std::move(*url));
    }
    return endpoints;
}

base::Result<InstallMode> read_install_mode(const Json& value) {
    if (!value.is_string()) {
        return base::fail(invalid_type_text(value, "a string"));
    }
    const auto& text = value.get_ref<const std::string&>();
    // The match is exact, so "Quiet" ends in the error below.
    if (text == "basicUi") {
        return InstallMode::basic_ui;
    }
    if (text == "quiet") {
        return InstallMode::quiet;
    }
    if (text == "passive") {
        return InstallMode::passive;
    }
    return base::fail("unknown variant `" + text +
                      "`, expected one of `basicUi`, `quiet`, `passive`");
}

base::Result<std::vector<std::string>> read_strings(const Json& value) {
    if (!value.is_array()) {
        return base::fail(invalid_type_text(value, "a sequence"));
    }
    std::vector<std::string> strings;
    for (const Json& item : value) {
        if (!item.is_string()) {
            return base::fail(invalid_type_text(item, "a string"));
        }
        strings.push_back(item.get<std::string>());
    }
    return strings;
}

base::Result<WindowsConfig> read_windows(const Json& value) {
    WindowsConfig windows;
    // A null here counts as absent and gives the defaults, whereas a null installMode or
    // installerArgs inside the object fails as a wrong type.
    if (value.is_null()) {
        return windows;
    }
    if (!value.is_object()) {
        return base::fail(invalid_type_text(value, "a map"));
    }
    if (const Json* mode = member(value, "installMode", "install-mode")) {
        VENTAROL_TRY(parsed, read_install_mode(*mode));
        windows.install_mode = *parsed;
    }
    if (const Json* args = member(value, "installerArgs", "installer-args")) {
        VENTAROL_TRY(parsed, read_strings(*args));
        windows.installer_args = std::move(*parsed);
    }
    return windows;
}

// A missing flag is false, but one that is present must be a real boolean: null, 1 and "true" all
// fail.
base::Result<bool> read_flag(const Json& object, std::string_view name) {
    const Json* value = member(object, name);
    if (value == nullptr) {
        return false;
    }
    if (!value->is_boolean()) {
        return base::fail(invalid_type_text(*value, "a boolean"));
    }
    return value->get<bool>();
}

}  // namespace

base::Result<UpdaterConfig> UpdaterConfig::from_json(const nlohmann::ordered_json& settings) {
    if (!settings.is_object()) {
        return base::fail(invalid_type_text(settings, "a map"));
    }
    UpdaterConfig config;

    // Without the member the list stays empty and decoding goes on; an empty array gives the same
    // result.
    if (const Json* endpoints = member(settings, "endpoints")) {
        VENTAROL_TRY(parsed, read_endpoints(*endpoints));
        config.endpoints = std::move(*parsed);
    }

    // Only presence and type are checked here, so a text that is no usable key still passes.
    const Json* pubkey = member(settings, "pubkey");
    if (pubkey == nullptr) {
        return base::fail(missing_field_text("pubkey"));
    }
    if (!pubkey->is_string()) {
        return base::fail(invalid_type_text(*pubkey, "a string"));
    }
    config.pubkey = pubkey->get<std::string>();

    if (const Json* windows = member(settings, "windows")) {
        VENTAROL_TRY(parsed, read_windows(*windows));
        config.windows = std::move(*parsed);
    }

    VENTAROL_TRY(require_signed, read_flag(settings, "requireSignedVersion"));
    config.require_signed_version = *require_signed;

    VENTAROL_TRY(allow_downgrades, read_flag(settings, "allowDowngrades"));
    config.allow_downgrades = *allow_downgrades;

    return config;
}

}  // namespace ventarol::update
