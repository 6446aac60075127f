#include "update/download.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "update/content_length.hpp"
#include "update/reason_phrase.hpp"

namespace ventarol::update {

namespace {

constexpr std::string_view accept_header = "Accept";
constexpr std::string_view package_media_type = "application/octet-stream";
constexpr std::string_view user_agent_prefix = "ventarol-updater/";
constexpr std::string_view status_failure_prefix = "Download request failed with status: ";
constexpr std::string_view unknown_status = "<unknown status code>";

// Step 3: `Download request failed with status: 404 Not Found`, backquotes included.
std::string status_failure(long status) {
    const auto phrase = reason_phrase(status);
    return "`" + std::string(status_failure_prefix) + std::to_string(status) + " " +
           std::string(phrase ? *phrase : unknown_status) + "`";
}

}  // namespace

async::Task<base::Result<PackageBuffer>> download_package(http::LoopHandle loop,
                                                          const AvailableUpdate& update,
                                                          ProgressObserver on_progress,
                                                          FinishObserver on_finish,
                                                          std::size_t limit) {
    // 1. The client: the updater's User-Agent, no time limit, the update's proxy and CA file.
    auto client = http::Client::make(
        loop, http::Options{
                  .user_agent = std::string(user_agent_prefix) + update.currentVersion,
                  .timeout = std::nullopt,
                  .proxy = update.request.proxy,
                  .ca_file = update.request.ca_file,
              });
    if (!client) {
        co_return std::unexpected(client.error());
    }

    // 2. One GET, no retry; Accept added unless the extra headers carry one.
    auto response = co_await client->get(
        update.download_url,
        http::with_default_header(update.request.headers, accept_header, package_media_type));
    if (!response) {
        co_return std::unexpected(response.error());
    }

    // 3. Only a 2xx status is a package.
    if (response->status() < 200 || response->status() > 299) {
        co_return base::fail(status_failure(response->status()));
    }

    // 4. The announced total, reported to the observer only.
    std::optional<std::uint64_t> total;
    if (auto length = response->header("Content-Length")) {
        total = parse_content_length(*length);
    }

    // 5. The body, piece by piece, into one buffer that started empty.
    auto buffer = PackageBuffer::make(limit);
    if (!buffer) {
        co_return std::unexpected(buffer.error());
    }
    for (;;) {
        auto piece = co_await response->next_chunk();
        if (!piece) {
            co_return std::unexpected(piece.error());
        }
        if (!piece->has_value()) {
            break;
        }
        if (auto appended = buffer->append(**piece); !appended) {
            co_return std::unexpected(appended.error());
        }
        if (on_progress) {
            on_progress((*piece)->size(), total);
        }
    }

    // 6. The whole body has arrived.
    if (on_finish) {
        on_finish();
    }
    co_return std::move(*buffer);
}

async::Task<base::Result<PackageBuffer>> download_package(http::LoopHandle loop,
                                                          const AvailableUpdate& update,
                                                          ProgressObserver on_progress,
                                                          FinishObserver on_finish) {
    return download_package(loop, update, std::move(on_progress), std::move(on_finish),
                            PackageBuffer::default_limit);
}

}  // namespace ventarol::update
