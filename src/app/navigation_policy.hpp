#pragma once

// Keeps the main window on the local-content host and the site host; every other web address
// is handed to the default browser and refused in the window.

#include <functional>
#include <string>

#include "base/url.hpp"

namespace ventarol::app {

class NavigationPolicy {
  public:
    // Opens a whole serialised URL outside the program.
    using OpenOutside = std::function<void(const std::string& url)>;

    // Opens outside addresses with platform::open_outside.
    NavigationPolicy(std::string local_content_host, std::string site_host);
    NavigationPolicy(std::string local_content_host, std::string site_host,
                     OpenOutside open_outside);

    // True lets the navigation proceed; false cancels it (after handing it outside).
    bool decide(const base::Url& url) const;

    // The two halves of `decide`, for a caller that learns only later whether a refused
    // navigation was the main frame's: the answer alone, and the hand-off.
    bool allows(const base::Url& url) const;
    void hand_out(const base::Url& url) const;

  private:
    bool is_allowed_host(const base::Url& url) const;

    std::string local_content_host_;
    std::string site_host_;
    OpenOutside open_outside_;
};

}  // namespace ventarol::app
