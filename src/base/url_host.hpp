#pragma once

// Host parsing for the URL parser (https://url.spec.whatwg.org/#host-parsing): domains,
// IPv4 and IPv6 addresses and opaque hosts, each returned in its serialised form.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace ventarol::base {

using Ipv6Address = std::array<std::uint16_t, 8>;

// The failure of a URL or pattern whose host is empty where one is required.
inline constexpr std::string_view kEmptyHost = "empty host";

// Parses a host; `is_opaque` is true for URLs whose scheme is not special. The result is
// the host serializer's output (IPv6 in brackets).
Result<std::string> parse_host(std::string_view input, bool is_opaque);

Result<std::uint32_t> parse_ipv4(std::string_view input);
Result<Ipv6Address> parse_ipv6(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const Ipv6Address& address);

// Domain to ASCII with beStrict false: UTS #46 processing (non-transitional, CheckBidi and
// CheckJoiners on; CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off). `domain` is UTF-8.
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace ventarol::base
