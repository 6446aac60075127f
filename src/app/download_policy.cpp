#include "app/download_policy.hpp"

#include "shell/local_content.hpp"

namespace ventarol::app {

bool may_download(const base::Url& page, std::string_view site_host) {
    if (shell::is_local_page(page)) {
        return true;
    }
    const auto host = page.host();
    return (page.scheme() == "https" || page.scheme() == "http") && host && *host == site_host;
}

}  // namespace ventarol::app
