#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/async/task.hpp"
#include "base/error.hpp"
#include "base/http/headers.hpp"
#include "base/url.hpp"

namespace ventarol::http {

namespace detail {
class Transfer;
}

// The final response of a request (after redirects), whose body is still arriving. The body is
// pulled piece by piece; while nobody asks for the next piece the transfer pauses, so a slow
// reader holds back the server. Dropping a Response before the body's end cancels the transfer.
class Response {
  public:
    Response(long status, base::Url url, Headers headers,
             std::shared_ptr<detail::Transfer> transfer);
    Response(Response&&) noexcept;
    Response& operator=(Response&&) noexcept;
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;
    ~Response();

    long status() const { return status_; }
    // The URL that answered, after redirects.
    const base::Url& url() const { return url_; }
    // The header's value, names compared without case; the last one when it was sent twice.
    std::optional<std::string> header(std::string_view name) const;
    const Headers& headers() const { return headers_; }

    // The next piece of the body as it arrives; nullopt at the end; the client's error text on
    // failure. Call again only after the previous call has completed.
    async::Task<base::Result<std::optional<std::vector<std::uint8_t>>>> next_chunk();

    // The whole body; fails with `limit_error` as the text when it grows past `limit` bytes.
    async::Task<base::Result<std::vector<std::uint8_t>>> read_all(std::size_t limit,
                                                                  std::string limit_error);

  private:
    void cancel() noexcept;

    long status_;
    base::Url url_;
    Headers headers_;
    std::shared_ptr<detail::Transfer> transfer_;
};

}  // namespace ventarol::http
