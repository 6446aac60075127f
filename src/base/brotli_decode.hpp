#pragma once

// Decompression of brotli streams (RFC 7932), for the packaged content stored compressed.

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace ventarol::base {

// The decompressed bytes; fails when the input is not one complete brotli stream.
base::Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> input);

}  // namespace ventarol::base
