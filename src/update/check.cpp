#include "update/check.hpp"

#include <string>

#include "http/client.hpp"
#include "update/manifest.hpp"
#include "update/platform_choice.hpp"
#include "update/request_url.hpp"
#include "update/update_rule.hpp"

namespace ventarol::update {

namespace {

// A manifest that decoded, with the document it came from.
struct Release {
    ReleaseManifest manifest;
    ManifestDocument raw;
};

// Asks the endpoints in turn for a release. nullopt: an endpoint answered 204, no update.
//
// What each endpoint's answer does to the walk over the endpoints:
//
//   answer                                     walk            remembered as the last error
//   request URL cannot be built                ends the check  (the URL error is the result)
//   HTTP client cannot be made (bad proxy)     ends the check  (its error is the result)
//   no response (connection, TLS, time-out)    next endpoint   this error
//   status outside 200-299                     next endpoint   nothing; an earlier one stays
//   status 204                                 ends the check  (no update, whatever came before)
//   body unreadable or larger than the bound   ends the check  (the body error is the result)
//   body not JSON, or nested past the bound    ends the check  ("error decoding response body")
//   JSON that is not a release manifest        next endpoint   the decoder's error
//   a release manifest                         stops the walk  cleared
//
// After the walk, a remembered error fails the check; with none and no release, every endpoint
// answered with a status outside 200-299, and the check fails with kNoValidRelease. The rules
// are the check's contract with the update server and the page, asymmetries included (a status
// outside 200-299 leaves nothing behind; a body that is not JSON ends the check while a JSON body
// that is no manifest does not): none is to be changed to make them look alike.
base::async::Task<base::Result<std::optional<Release>>> fetch_release(const Updater& updater,
                                                                      http::LoopHandle loop) {
    const http::Headers headers =
        http::with_default_header(updater.headers, "Accept", "application/json");
    std::optional<base::Error> last_error;

    for (const base::Url& endpoint : updater.config.endpoints) {
        VENTAROL_CO_TRY(url, build_request_url(endpoint, updater.current_version, updater.platform,
                                               updater.target));
        VENTAROL_CO_TRY(
            client, http::Client::make(loop, http::Options{updater_user_agent(), updater.timeout,
                                                           updater.proxy, updater.ca_file}));

        auto response = co_await client->get(*url, headers);
        if (!response) {
            last_error = response.error();
            continue;
        }
        if (!response->successful()) {
            continue;
        }
        if (response->status() == 204) {
            co_return std::nullopt;
        }

        VENTAROL_CO_TRY(
            body, co_await response->read_all(kManifestLimit, std::string{kManifestTooLarge}));
        const std::string_view text{reinterpret_cast<const char*>(body->data()), body->size()};
        auto document = parse_manifest_document(text);
        if (!document) {
            co_return base::fail(http::kDecodeError);
        }
        auto manifest = decode_manifest(*document);
        if (!manifest) {
            last_error = manifest.error();
            continue;
        }
        co_return Release{std::move(*manifest), std::move(*document)};
    }

    if (last_error) {
        co_return std::unexpected(std::move(*last_error));
    }
    co_return base::fail(kNoValidRelease);
}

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

// Whether the release is an update for this program, and if so, the update with the platform
// entry that fits it.
base::Result<std::optional<AvailableUpdate>> judge_release(const Updater& updater,
                                                           Release release) {
    if (!is_update(release.manifest.version, updater.current_version,
                   updater.config.allow_downgrades)) {
        return std::nullopt;
    }
    VENTAROL_TRY(entry, choose_platform(release.manifest, updater.platform, updater.target));
    return make_available_update(updater, std::move(release), std::move(*entry));
}

}  // namespace

base::async::Task<base::Result<std::optional<AvailableUpdate>>> check_for_update(
    const Updater& updater, http::LoopHandle loop) {
    VENTAROL_CO_TRY(release, co_await fetch_release(updater, loop));
    if (!*release) {
        co_return std::nullopt;
    }
    co_return judge_release(updater, std::move(**release));
}

}  // namespace ventarol::update
