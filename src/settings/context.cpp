#include "settings/context.hpp"

#include <array>
#include <string_view>

#include "platform/fatal.hpp"
#include "platform/icon_source.hpp"
#include "settings/build_config.hpp"
#include "settings/window_icon.hpp"

namespace ventarol::settings {

namespace {

// Folder, relative to the settings' own folder at build time, whose files are packaged.
constexpr std::string_view kContentLocation = "../dist";
constexpr std::array<std::string_view, 4> kBundleIcons = {"icons/32x32.png", "icons/128x128.png",
                                                          "icons/128x128@2x.png", "icons/icon.ico"};

constexpr std::string_view kInstallMode = "passive";

constexpr std::string_view kPackageAuthors = "";
constexpr std::string_view kPackageDescription = "Ventarol para Windows";
constexpr std::string_view kPackageName = "ventarol";

// The settings record. No declared windows, the bridge in every page and no content security
// policy are the record's defaults.
Settings fill_settings() {
    Settings settings;
    settings.product_name = build_config::kProductName;
    settings.version = build_config::kVersion;
    settings.identifier = build_config::kIdentifier;
    settings.content_location = kContentLocation;
    settings.bundle_icons.assign(kBundleIcons.begin(), kBundleIcons.end());
    return settings;
}

// The updater's settings object, its keys in this order.
nlohmann::ordered_json updater_settings() {
    nlohmann::ordered_json updater = nlohmann::ordered_json::object();
    updater["endpoints"] = nlohmann::ordered_json::array({build_config::kUpdateEndpoint});
    updater["pubkey"] = build_config::kUpdatePubkey;
    updater["windows"] = nlohmann::ordered_json{{"installMode", kInstallMode}};
    return updater;
}

// The package information with the version text parsed.
PackageInfo package_info() {
    base::Result<base::Version> version = base::Version::parse(build_config::kVersion);
    if (!version) {
        platform::fatal(version.error().text);
    }
    return PackageInfo{std::string{build_config::kProductName}, std::move(*version),
                       std::string{kPackageAuthors}, std::string{kPackageDescription},
                       std::string{kPackageName}};
}

// Who may call the page commands.
AccessPolicy access_policy() {
    base::Result<AccessPolicy> policy = AccessPolicy::build(build_config::kSiteHost);
    if (!policy) {
        platform::fatal(policy.error().text);
    }
    return std::move(*policy);
}

}  // namespace

ApplicationContext build_context(PackagedContent content, std::vector<std::string> page_scripts) {
    Settings settings = fill_settings();
    settings.components.emplace(kUpdaterComponent, updater_settings());
    std::optional<WindowIcon> icon =
        load_default_window_icon(*platform::make_program_icon_source());
    PackageInfo info = package_info();
    AccessPolicy policy = access_policy();
    return ApplicationContext{std::move(settings), std::move(info),    std::move(icon),
                              std::move(policy),   std::move(content), std::move(page_scripts)};
}

}  // namespace ventarol::settings
