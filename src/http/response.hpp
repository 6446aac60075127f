#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/async/task.hpp"
#include "base/error.hpp"
#include "base/url.hpp"
#include "http/headers.hpp"

namespace ventarol::http {

namespace detail {
class Transfer;
}

// Where a response body goes: the I/O thread writes each piece into it as it arrives, so body
// bytes cross no thread and are copied once.
class BodySink {
  public:
    virtual ~BodySink() = default;
    // I/O thread. Takes the next bytes of the body; an error stops the transfer and becomes the
    // reader's error, text unchanged.
    virtual base::Result<void> write(std::span<const std::uint8_t> bytes) = 0;
};

// How much of the body a sink has taken, and whether that is the whole body.
struct BodyWritten {
    std::uint64_t bytes = 0;
    bool complete = false;
};

// The final response of a request (after redirects), whose body is still arriving. The reader
// chooses where the body goes right after looking at the head: a sink of its own
// (write_body_to), or a bounded buffer (read_all); what arrives before that is held for it.
// Dropping a Response before the body's end cancels the transfer.
class Response {
  public:
    // `header_lines`: the head's header lines as received (see find_header).
    Response(long status, base::Url url, std::string header_lines,
             std::shared_ptr<detail::Transfer> transfer);
    Response(Response&&) noexcept;
    Response& operator=(Response&&) noexcept;
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;
    ~Response();

    long status() const { return status_; }
    // A 2xx status: the request succeeded.
    bool successful() const { return status_ >= 200 && status_ <= 299; }
    // The URL that answered, after redirects.
    const base::Url& url() const { return url_; }
    // The header's value, names compared without case; the last one when it was sent twice.
    std::optional<std::string> header(std::string_view name) const;

    // From now on the body goes to `sink` on the I/O thread, starting with whatever has arrived.
    // Call at most once, and not with read_all(). The sink is held until the transfer has ended,
    // and is not written once body_written() reports the end.
    void write_body_to(std::shared_ptr<BodySink> sink);

    // Completes on the pool once the sink has taken at least `at_least` bytes of the body in all,
    // or the transfer has ended: with the bytes taken so far, complete at the body's end; with
    // the client's error text, or the sink's, when the transfer failed. Bytes a sink has taken
    // are not written again, so the reader may look at them while later ones arrive.
    base::async::Task<base::Result<BodyWritten>> body_written(std::uint64_t at_least);

    // The whole body; fails with `limit_error` as the text when it grows past `limit` bytes. The
    // I/O thread gathers it and the reader resumes there at its end, so what the reader does
    // until it waits again must be short and must not block: meant for small bodies (a
    // manifest). Neither write_body_to() nor body_written() is used with it.
    base::async::Task<base::Result<std::vector<std::uint8_t>>> read_all(std::size_t limit,
                                                                        std::string limit_error);

  private:
    void cancel() noexcept;

    long status_;
    base::Url url_;
    std::string header_lines_;
    std::shared_ptr<detail::Transfer> transfer_;
};

}  // namespace ventarol::http
