#include "update/request_url.hpp"

#include <array>
#include <utility>

#include "base/url_percent.hpp"

namespace ventarol::update {

namespace {

// True when `placeholder` was there.
bool replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
    bool found = false;
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
        found = true;
    }
    return found;
}

}  // namespace

std::string encode_version_text(std::string_view text) {
    std::string encoded;
    base::percent_encode_append(encoded, text, base::PercentEncodeSet::c0_control_and_plus);
    return encoded;
}

base::Result<base::Url> build_request_url(const base::Url& endpoint,
                                          const base::Version& current_version,
                                          const PlatformIdentity& platform,
                                          const std::optional<std::string>& target_override) {
    const std::string version = encode_version_text(current_version.to_string());
    const std::string& target = target_override ? *target_override : platform.os_name;

    const std::array<std::pair<std::string_view, std::string_view>, 8> replacements{{
        {"%7B%7Bcurrent_version%7D%7D", version},
        {"%7B%7Btarget%7D%7D", target},
        {"%7B%7Barch%7D%7D", platform.arch},
        {"%7B%7Bbundle_type%7D%7D", platform.installer_kind},
        {"{{current_version}}", version},
        {"{{target}}", target},
        {"{{arch}}", platform.arch},
        {"{{bundle_type}}", platform.installer_kind},
    }};

    std::string text = endpoint.href();
    bool replaced = false;
    for (const auto& [placeholder, value] : replacements) {
        replaced = replace_all(text, placeholder, value) || replaced;
    }
    // An endpoint without placeholders is the request URL as it was parsed.
    if (!replaced) {
        return endpoint;
    }
    return base::Url::parse(text);
}

}  // namespace ventarol::update
