#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/async/task.hpp"
#include "base/error.hpp"
#include "base/url.hpp"
#include "http/io_loop.hpp"
#include "http/response.hpp"

namespace ventarol::http {

// The client's error texts; each is followed by " for url (" + URL + ")" when the URL is known.
inline constexpr std::string_view kBuilderError = "builder error";
inline constexpr std::string_view kSendError = "error sending request";
inline constexpr std::string_view kRedirectError = "error following redirect";
inline constexpr std::string_view kBodyError = "request or response body error";
inline constexpr std::string_view kDecodeError = "error decoding response body";

struct Options {
    std::string user_agent;
    // Limit on the whole request, body included; none by default.
    std::optional<std::chrono::milliseconds> timeout;
    // Proxy for every scheme; without one, the system's settings apply: the proxy environment
    // (libcurl's own handling) and, on Windows, the user's Internet settings.
    std::optional<std::string> proxy;
    // CA bundle replacing the system's (for tests and tools).
    std::optional<std::string> ca_file;
};

// An HTTP(S) client on an IoLoop. TLS certificates and host names are always verified;
// redirects are followed up to 10 times, never from https to another scheme. Copies share the
// loop and are cheap.
class Client {
  public:
    // Fails with "builder error" when the proxy is not a usable proxy URL.
    static base::Result<Client> make(LoopHandle loop, Options options);

    // Sends a GET and completes once the status line and headers of the final response have
    // arrived (or at the latest with the first piece of its body). The caller resumes on the I/O
    // thread, which saves a hop between threads: until it waits again it only looks at the head
    // and chooses where the body goes, and does nothing that takes long or blocks.
    base::async::Task<base::Result<Response>> get(const base::Url& url, Headers headers) const;

    const Options& options() const { return *options_; }

  private:
    Client(std::shared_ptr<detail::LoopCore> core, Options options);

    std::shared_ptr<detail::LoopCore> core_;
    std::shared_ptr<const Options> options_;
};

}  // namespace ventarol::http
