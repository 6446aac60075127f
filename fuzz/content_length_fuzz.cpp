// Content-Length values from the network: any bytes. The parser must never crash, and what it
// accepts must print back to the digits it was given (less an optional "+" and leading zeros).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/content_length.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    const auto total = ventarol::http::parse_content_length(value);
    if (total) {
        std::string_view digits = value;
        if (digits.starts_with('+')) {
            digits.remove_prefix(1);
        }
        while (digits.size() > 1 && digits.front() == '0') {
            digits.remove_prefix(1);
        }
        if (std::to_string(*total) != digits) {
            std::abort();
        }
    }
    return 0;
}
