#pragma once

// Keeps the main window on the packaged content and the site host; every other web address is
// handed to the default browser and refused in the window.

#include <functional>
#include <string>

#include "base/url.hpp"

namespace ventarol::app {

// Where the shell serves packaged content. Its host counts only with its scheme: here the
// program's own scheme, so that no web server on the local host (http://localhost:8080/, say)
// passes for the packaged pages.
struct LocalContent {
    std::string scheme;
    std::string host;
};

class NavigationPolicy {
  public:
    // Opens a whole serialised URL outside the program.
    using OpenOutside = std::function<void(const std::string& url)>;

    // Opens outside addresses with platform::open_outside.
    NavigationPolicy(LocalContent local_content, std::string site_host);
    NavigationPolicy(LocalContent local_content, std::string site_host, OpenOutside open_outside);

    // True lets the navigation proceed; false cancels it (after handing it outside).
    bool decide(const base::Url& url) const;

    // The two halves of `decide`, for a caller that learns only later whether a refused
    // navigation was the main frame's: the answer alone, and the hand-off.
    bool allows(const base::Url& url) const;
    void hand_out(const base::Url& url) const;

  private:
    bool is_local_content(const base::Url& url) const;

    LocalContent local_content_;
    std::string site_host_;
    OpenOutside open_outside_;
};

}  // namespace ventarol::app
