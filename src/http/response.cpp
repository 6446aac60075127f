/*
 * Carries a response's head and passes body requests on to the shared transfer, which the I/O
 * thread feeds. While transfer_ is set the body may still be wanted, so destroying or overwriting
 * the Response abandons it. An empty transfer_, as after a move, reads as a body already at its
 * end.
 */
#include "http/response.hpp"

#include <algorithm>
#include <utility>

#include "http/transfer.hpp"

namespace ventarol::http {

Response::Response(long status, base::Url url, Headers headers,
                   std::shared_ptr<detail::Transfer> transfer)
    : status_(status),
      url_(std::move(url)),
      headers_(std::move(headers)),
      transfer_(std::move(transfer)) {}

Response::Response(Response&&) noexcept = default;

Response& Response::operator=(Response&& other) noexcept {
    if (this != &other) {
        // Must come before transfer_ is overwritten, or the old transfer would stay in the loop
        // with nobody reading it.
        cancel();
        status_ = other.status_;
        url_ = std::move(other.url_);
        headers_ = std::move(other.headers_);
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
    const auto last =
        std::ranges::find_if(headers_.rbegin(), headers_.rend(),
                             [name](const auto& f) { return same_header_name(f.first, name); });
    if (last == headers_.rend()) {
        return std::nullopt;
    }
    return last->second;
}

base::async::Task<base::Result<std::optional<std::vector<std::uint8_t>>>> Response::next_chunk() {
    if (!transfer_) {
        co_return std::nullopt;
    }
    co_return co_await transfer_->next_piece();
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
    co_return co_await transfer_->written_at_least(at_least);
}

base::async::Task<base::Result<std::vector<std::uint8_t>>> Response::read_all(
    std::size_t limit, std::string limit_error) {
    std::vector<std::uint8_t> body;
    for (;;) {
        VENTAROL_CO_TRY(piece, co_await next_chunk());
        if (!*piece) {
            co_return body;
        }
        // body.size() never exceeds limit, so this subtraction cannot wrap, as adding the two
        // sizes could. With limit 10 and 8 bytes held, a piece of 2 fits and one of 3 fails.
        if ((*piece)->size() > limit - body.size()) {
            // The transfer is still held here; its unread rest is cancelled when the Response goes
            // away.
            co_return base::fail(std::move(limit_error));
        }
        body.insert(body.end(), (*piece)->begin(), (*piece)->end());
    }
}

}  // namespace ventarol::http
