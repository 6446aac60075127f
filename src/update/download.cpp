#include "update/download.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "http/content_length.hpp"
#include "http/reason_phrase.hpp"
#include "update/platform_identity.hpp"
#include "update/signature.hpp"

namespace ventarol::update {

namespace {

constexpr std::string_view kAcceptHeader = "Accept";
constexpr std::string_view kPackageMediaType = "application/octet-stream";
constexpr std::string_view kStatusFailurePrefix = "Download request failed with status: ";
constexpr std::string_view kUnknownStatus = "<unknown status code>";

// The failure of a status other than 2xx: `Download request failed with status: 404 Not Found`,
// backquotes included.
std::string status_failure(long status) {
    const auto phrase = http::reason_phrase(status);
    return "`" + std::string(kStatusFailurePrefix) + std::to_string(status) + " " +
           std::string(phrase ? *phrase : kUnknownStatus) + "`";
}

// The task wakes each time this much more of the body has landed: few hand-offs between the I/O
// thread and the task (a thousand for 256 MiB), and the stretch it then hands on is still in
// the processor's cache.
constexpr std::size_t kWakeEvery = 256 * 1024;

// The package buffer as the I/O thread's body sink: each piece is appended where it stays.
class PackageSink final : public http::BodySink {
  public:
    explicit PackageSink(PackageBuffer buffer)
        : buffer_(std::move(buffer)), data_(buffer_.data()) {}

    base::Result<void> write(std::span<const std::uint8_t> bytes) override {
        return buffer_.append(bytes);
    }

    // Bytes the sink has taken; they never move and are not written again.
    std::span<const std::uint8_t> taken(std::uint64_t from, std::uint64_t to) const {
        return {data_ + from, static_cast<std::size_t>(to - from)};
    }

    // Once the transfer has ended.
    PackageBuffer take() { return std::move(buffer_); }

  private:
    PackageBuffer buffer_;
    const std::uint8_t* data_;  // the buffer's start, read without touching the buffer itself
};

}  // namespace

base::async::Task<base::Result<PackageBuffer>> download_package(
    http::LoopHandle loop, const AvailableUpdate& update, ProgressObserver on_progress,
    FinishObserver on_finish, std::size_t limit, ReceivedObserver on_received) {
    // 1. The client: the updater's User-Agent, no time limit, the update's proxy and CA file.
    VENTAROL_CO_TRY(client, http::Client::make(loop, http::Options{
                                                         .user_agent = updater_user_agent(),
                                                         .timeout = std::nullopt,
                                                         .proxy = update.request.proxy,
                                                         .ca_file = update.request.ca_file,
                                                     }));

    // 2. One GET, no retry; Accept added unless the extra headers carry one.
    VENTAROL_CO_TRY(response, co_await client->get(
                                  update.download_url,
                                  http::with_default_header(update.request.headers, kAcceptHeader,
                                                            kPackageMediaType)));

    // 3. Only a 2xx status is a package.
    if (!response->successful()) {
        co_return base::fail(status_failure(response->status()));
    }

    // 4. The announced total, reported to the observer only.
    std::optional<std::uint64_t> total;
    if (auto length = response->header("Content-Length")) {
        total = http::parse_content_length(*length);
    }

    // 5. The body, piece by piece, into one buffer that started empty. The I/O thread appends
    // each piece; the task hands each new stretch on as it lands.
    VENTAROL_CO_TRY(buffer, PackageBuffer::make(limit));
    auto sink = std::make_shared<PackageSink>(std::move(*buffer));
    response->write_body_to(sink);
    std::uint64_t seen = 0;
    for (;;) {
        VENTAROL_CO_TRY(written, co_await response->body_written(seen + kWakeEvery));
        if (written->bytes > seen) {
            if (on_received) {
                on_received(sink->taken(seen, written->bytes));
            }
            if (on_progress) {
                on_progress(static_cast<std::size_t>(written->bytes - seen), total);
            }
            seen = written->bytes;
        }
        if (written->complete) {
            break;
        }
    }

    // 6. The whole body has arrived; from here on it cannot change.
    PackageBuffer package = sink->take();
    VENTAROL_CO_TRY_VOID(package.seal());
    if (on_finish) {
        on_finish();
    }
    co_return package;
}

base::async::Task<base::Result<PackageBuffer>> download_package(http::LoopHandle loop,
                                                                const AvailableUpdate& update,
                                                                ProgressObserver on_progress,
                                                                FinishObserver on_finish,
                                                                std::size_t limit) {
    return download_package(loop, update, std::move(on_progress), std::move(on_finish), limit, {});
}

base::async::Task<base::Result<PackageBuffer>> download_package(http::LoopHandle loop,
                                                                const AvailableUpdate& update,
                                                                ProgressObserver on_progress,
                                                                FinishObserver on_finish) {
    return download_package(loop, update, std::move(on_progress), std::move(on_finish),
                            PackageBuffer::kDefaultLimit, {});
}

base::async::Task<base::Result<PackageBuffer>> download_verified_package(
    http::LoopHandle loop, const AvailableUpdate& update, std::string pubkey_base64,
    bool require_signed_version) {
    // Reading the key and the signature now reports nothing: check() reports their faults after
    // the download, where the order of checks puts them.
    SignatureCheck signature(update.signature, pubkey_base64, update.version,
                             require_signed_version);
    VENTAROL_CO_TRY(package,
                    co_await download_package(loop, update, {}, {}, PackageBuffer::kDefaultLimit,
                                              [&signature](std::span<const std::uint8_t> piece) {
                                                  signature.absorb(piece);
                                              }));
    VENTAROL_CO_TRY_VOID(signature.check(package->span()));
    co_return std::move(*package);
}

}  // namespace ventarol::update
