#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace ventarol::http::detail {

// The client's display text for a failed transfer: which of the client's messages a libcurl
// code stands for, followed by " for url (" + url + ")". `headers_received` tells whether the
// final response's headers had arrived, which turns a transport failure into a body failure.
std::string failure_text(CURLcode code, bool headers_received, std::string_view url);

// A client message with the request URL appended.
std::string with_url(std::string_view message, std::string_view url);

}  // namespace ventarol::http::detail
