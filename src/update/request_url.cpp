/*
 * Turns an update endpoint into the URL to request, working on the endpoint's serialised text. An
 * endpoint without placeholders comes back as it is; otherwise each placeholder is replaced in
 * turn and the text parsed again, so a result that is no longer a URL fails there.
 */
#include "update/request_url.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/url_percent.hpp"

namespace ventarol::update {

namespace {

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
    // The search resumes behind the inserted value, so a value that contains its own placeholder
    // cannot loop forever.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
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
    // The placeholders as written and as the URL parser percent-encodes their braces.
    constexpr std::array<std::string_view, 8> kPlaceholders{
        "%7B%7Bcurrent_version%7D%7D",
        "%7B%7Btarget%7D%7D",
        "%7B%7Barch%7D%7D",
        "%7B%7Bbundle_type%7D%7D",
        "{{current_version}}",
        "{{target}}",
        "{{arch}}",
        "{{bundle_type}}",
    };
    // An endpoint without placeholders is the request URL as it was parsed.
    const std::string& href = endpoint.href();
    if (std::ranges::none_of(kPlaceholders, [&href](std::string_view placeholder) {
            return href.find(placeholder) != std::string::npos;
        })) {
        return endpoint;
    }

    const std::string version = encode_version_text(current_version.to_string());
    // Binds without a copy; the views below point into this string and into `version`, so both
    // must outlive the loop.
    const std::string& target = target_override ? *target_override : platform.os_name;
    // Paired with kPlaceholders by index, so the two arrays must change together. For "linux" and
    // 1.0.3+7, "/%7B%7Btarget%7D%7D?v={{current_version}}" becomes "/linux?v=1.0.3%2B7".
    const std::array<std::string_view, 8> values{
        version, target, platform.arch, platform.installer_kind,
        version, target, platform.arch, platform.installer_kind,
    };
    std::string text = href;
    for (std::size_t i = 0; i < kPlaceholders.size(); ++i) {
        replace_all(text, kPlaceholders[i], values[i]);
    }
    return base::Url::parse(text);
}

}  // namespace ventarol::update
