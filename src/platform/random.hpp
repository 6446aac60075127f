#pragma once

#include <cstdint>

namespace ventarol::platform {

// 64 bits from the system's random source.
std::uint64_t random_seed();

}  // namespace ventarol::platform
