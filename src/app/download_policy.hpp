#pragma once

// Which pages of the main window may download files: the packaged start page and the site's
// own pages.

#include <string_view>

#include "base/url.hpp"

namespace ventarol::app {

bool may_download(const base::Url& page, std::string_view site_host);

}  // namespace ventarol::app
