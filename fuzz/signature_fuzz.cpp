// The signature check must never crash, whatever key, signature, version and package it meets.
// Input: one flag byte (bit 0: require a signed version; bit 1: the key comes from the input),
// then NUL-separated fields: [key Base64], signature Base64, announced version, package bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "update/signature.hpp"

namespace {

// Public key of a throwaway pair whose secret was discarded after signing the seed corpus.
constexpr std::string_view kFixedKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQTQ0QzA3MUFBQjdCNkRBNApSV1NrYlh1ckdnZE1w"
    "Q1RzQmFYNTZVa3BYMys2L0gwdENTVjZkcXNxZ05TN1NodTJnb2N5WDI4Ngo=";

// The text up to the next NUL, consuming it and the NUL.
std::string_view take_field(std::string_view& rest) {
    const std::size_t end = rest.find('\0');
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view key = (flags & 2) != 0 ? take_field(rest) : kFixedKey;
    const std::string_view signature = take_field(rest);
    const std::string_view version = take_field(rest);
    const std::span<const std::uint8_t> package(reinterpret_cast<const std::uint8_t*>(rest.data()),
                                                rest.size());

    const auto result =
        ventarol::update::verify_signature(package, signature, key, version, (flags & 1) != 0);
    if (!result && result.error().text.empty()) {
        std::abort();
    }
    return 0;
}
