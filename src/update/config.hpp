#pragma once

// The updater settings object ("updater" in the application settings), decoded.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/url.hpp"

namespace ventarol::update {

enum class InstallMode { basic_ui, quiet, passive };

struct WindowsConfig {
    InstallMode install_mode = InstallMode::passive;
    std::vector<std::string> installer_args;
};

struct UpdaterConfig {
    std::vector<base::Url> endpoints;
    std::string pubkey;  // Base64 of the minisign public-key file
    WindowsConfig windows;
    bool require_signed_version = false;
    bool allow_downgrades = false;

    // Reads the settings object; fails on a wrong type, an unknown install mode, an endpoint that
    // does not parse, or one whose scheme is not https ("The configured updater endpoint must use a
    // secure protocol like `https`.").
    static base::Result<UpdaterConfig> from_json(const nlohmann::ordered_json& settings);
};

}  // namespace ventarol::update
