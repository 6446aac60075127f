#include "platform/random.hpp"

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include "platform/fatal.hpp"

namespace ventarol::platform {

std::uint64_t random_seed() {
    std::uint64_t seed = 0;
    const NTSTATUS status = ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&seed), sizeof seed,
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) {
        // The system generator has no failure mode for a valid buffer.
        fatal("the system's random source is unavailable");
    }
    return seed;
}

}  // namespace ventarol::platform
