#include "http/response.hpp"

#include <limits>
#include <utility>

#include "http/transfer.hpp"

namespace ventarol::http {

namespace {

// A whole body gathered by the I/O thread as it arrives, up to a limit.
class GatheringSink final : public BodySink {
  public:
    GatheringSink(std::size_t limit, std::string limit_error)
        : limit_(limit), limit_error_(std::move(limit_error)) {}

    base::Result<void> write(std::span<const std::uint8_t> bytes) override {
        if (bytes.size() > limit_ - body_.size()) {
            return base::fail(limit_error_);
        }
        body_.insert(body_.end(), bytes.begin(), bytes.end());
        return {};
    }

    // Once the transfer has ended.
    std::vector<std::uint8_t> take() { return std::move(body_); }

  private:
    std::size_t limit_;
    std::string limit_error_;
    std::vector<std::uint8_t> body_;
};

}  // namespace

Response::Response(long status, base::Url url, std::string header_lines,
                   std::shared_ptr<detail::Transfer> transfer)
    : status_(status),
      url_(std::move(url)),
      header_lines_(std::move(header_lines)),
      transfer_(std::move(transfer)) {}

Response::Response(Response&&) noexcept = default;

Response& Response::operator=(Response&& other) noexcept {
    if (this != &other) {
        cancel();
        status_ = other.status_;
        url_ = std::move(other.url_);
        header_lines_ = std::move(other.header_lines_);
        transfer_ = std::move(other.transfer_);
    }
    return *this;
}

Response::~Response() {
    cancel();
}

void Response::cancel() noexcept {
    if (transfer_) {
        std::exchange(transfer_, {})->abandon();
    }
}

std::optional<std::string> Response::header(std::string_view name) const {
    return find_header(header_lines_, name);
}

void Response::write_body_to(std::shared_ptr<BodySink> sink) {
    if (transfer_) {
        transfer_->write_to(std::move(sink));
    }
}

base::async::Task<base::Result<BodyWritten>> Response::body_written(std::uint64_t at_least) {
    if (!transfer_) {
        co_return BodyWritten{.bytes = 0, .complete = true};
    }
    co_return co_await transfer_->written_at_least(at_least, detail::Transfer::ResumeOn::pool);
}

base::async::Task<base::Result<std::vector<std::uint8_t>>> Response::read_all(
    std::size_t limit, std::string limit_error) {
    if (!transfer_) {
        co_return std::vector<std::uint8_t>{};
    }
    auto sink = std::make_shared<GatheringSink>(limit, std::move(limit_error));
    write_body_to(sink);
    VENTAROL_CO_TRY_VOID(co_await transfer_->written_at_least(
        std::numeric_limits<std::uint64_t>::max(), detail::Transfer::ResumeOn::driver));
    co_return sink->take();
}

}  // namespace ventarol::http
