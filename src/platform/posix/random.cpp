/*
 * Fills a 64-bit integer from getrandom, retrying after an interruption and calling fatal on other
 * errors.
 */
#include "platform/random.hpp"

#include <sys/random.h>

#include <cerrno>

#include "platform/fatal.hpp"

namespace ventarol::platform {

std::uint64_t random_seed() {
    std::uint64_t seed = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&seed);
    std::size_t filled = 0;
    while (filled < sizeof seed) {
        // Fewer bytes than asked may arrive: after 3 of 8, the next call asks for 5 at offset 3.
        const ssize_t got = ::getrandom(bytes + filled, sizeof seed - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Only possible without kernel support (ENOSYS), which this program requires.
            fatal("the system's random source is unavailable");
        }
        filled += static_cast<std::size_t>(got);
    }
    return seed;
}

}  // namespace ventarol::platform
