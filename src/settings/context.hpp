#pragma once

// The application context: built once at start-up from constants, read-only afterwards.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/semver.hpp"
#include "settings/access_policy.hpp"
#include "settings/names.hpp"
#include "settings/packaged_content.hpp"

namespace ventarol::settings {

struct WindowDescription {
    std::string label;
};

// Settings objects of the shell's components, by component name ("updater").
using ComponentSettings = std::map<std::string, nlohmann::ordered_json, std::less<>>;

struct Settings {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string content_location;
    std::vector<WindowDescription> declared_windows;
    bool global_bridge = true;
    std::optional<std::string> content_security_policy;
    std::vector<std::string> bundle_icons;
    ComponentSettings components;  // exactly one entry, kUpdaterComponent

    const nlohmann::ordered_json& updater() const {
        return components.at(std::string{kUpdaterComponent});
    }
};

struct PackageInfo {
    std::string name;
    base::Version version;
    std::string authors;
    std::string description;
    std::string package_name;
};

// 32-bit RGBA pixels, rows top-down.
struct WindowIcon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

struct ApplicationContext {
    Settings settings;
    PackageInfo package_info;
    std::optional<WindowIcon> default_window_icon;
    AccessPolicy access_policy;
    PackagedContent packaged_content;
    // Page-interface scripts put into every page: the shell's bridge, then the updater's.
    std::vector<std::string> page_scripts;
};

// Builds the context from the build's constants, with the packaged content and the page scripts
// the program embeds (handed from above: they belong to the shell); a failed internal check is
// fatal and ends the process with the check's text.
ApplicationContext build_context(PackagedContent content, std::vector<std::string> page_scripts);

}  // namespace ventarol::settings
