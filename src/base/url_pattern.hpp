#pragma once

// The part of the WHATWG URL Pattern standard that the page access policy needs:
// a pattern of a scheme, a host and the path pattern "/*".

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/url.hpp"

namespace ventarol::base {

class UrlPattern {
  public:
    // Fails for an invalid scheme or host, or a path pattern other than "/*".
    static Result<UrlPattern> create(std::string_view scheme, std::string_view host,
                                     std::string_view path_pattern);

    // True when the scheme is equal, the host is exactly equal (no sub-domain), the port is
    // the scheme's default; any path, query and fragment.
    bool matches(const Url& url) const;

    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }

  private:
    std::string scheme_;
    std::string host_;
};

}  // namespace ventarol::base
