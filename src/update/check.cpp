#include "update/check.hpp"

#include <string>

#include "base/http/client.hpp"
#include "update/manifest.hpp"
#include "update/platform_choice.hpp"
#include "update/request_url.hpp"
#include "update/update_rule.hpp"

namespace ventarol::update {

namespace {

// A manifest that decoded, with the JSON value it came from.
struct Release {
    ReleaseManifest manifest;
    nlohmann::json raw;
};

AvailableUpdate make_available_update(const Updater& updater, Release release,
                                      PlatformEntry entry) {
    AvailableUpdate update;
    update.currentVersion = updater.current_version.to_string();
    update.version = release.manifest.version.to_string();
    update.date = release.manifest.pub_date;
    update.body = std::move(release.manifest.notes);
    update.rawJson = std::move(release.raw);
    update.download_url = std::move(entry.url);
    update.signature = std::move(entry.signature);
    update.request = RequestSettings{updater.headers, updater.proxy, updater.ca_file};
    update.installer = InstallerSettings{
        updater.config, updater.app_name,    updater.program_args, updater.before_exit,
        true,           updater.hold_running};
    return update;
}

}  // namespace

async::Task<base::Result<std::optional<AvailableUpdate>>> check_for_update(const Updater& updater,
                                                                           http::LoopHandle loop) {
    const http::Headers headers =
        http::with_default_header(updater.headers, "Accept", "application/json");
    std::optional<base::Error> last_error;
    std::optional<Release> release;

    for (const base::Url& endpoint : updater.config.endpoints) {
        auto url =
            build_request_url(endpoint, updater.current_version, updater.platform, updater.target);
        if (!url) {
            co_return std::unexpected(url.error());
        }
        auto client = http::Client::make(loop, http::Options{updater_user_agent(), updater.timeout,
                                                             updater.proxy, updater.ca_file});
        if (!client) {
            co_return std::unexpected(client.error());
        }

        auto response = co_await client->get(*url, headers);
        if (!response) {
            last_error = response.error();
            continue;
        }
        const long status = response->status();
        if (status < 200 || status > 299) {
            continue;  // nothing remembered for this endpoint
        }
        if (status == 204) {
            co_return std::nullopt;
        }

        auto body = co_await response->read_all(kManifestLimit, std::string{kManifestTooLarge});
        if (!body) {
            co_return std::unexpected(body.error());
        }
        const std::string_view text{reinterpret_cast<const char*>(body->data()), body->size()};
        auto document = parse_manifest_document(text);
        if (!document) {
            co_return base::fail(std::string{http::kDecodeError});
        }
        auto manifest = decode_manifest(*document);
        if (!manifest) {
            last_error = manifest.error();
            continue;
        }
        last_error.reset();
        release = Release{std::move(*manifest), raw_manifest(std::move(*document))};
        break;
    }

    if (last_error) {
        co_return std::unexpected(std::move(*last_error));
    }
    if (!release) {
        co_return base::fail(std::string{kNoValidRelease});
    }
    if (!is_update(release->manifest.version, updater.current_version,
                   updater.config.allow_downgrades)) {
        co_return std::nullopt;
    }
    auto entry = choose_platform(release->manifest, updater.platform, updater.target);
    if (!entry) {
        co_return std::unexpected(entry.error());
    }
    co_return make_available_update(updater, std::move(*release), std::move(*entry));
}

}  // namespace ventarol::update
