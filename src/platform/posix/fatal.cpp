/*
 * Writes a last message naming the calling thread to standard error, then ends the process with
 * status 101 without running exit handlers or static destructors.
 */
#include "platform/fatal.hpp"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <string>

namespace ventarol::platform {

namespace {

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        // Any failed write ends the loop, since the process is about to exit regardless.
        if (n <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

void fatal(std::string_view text) {
    std::array<char, 32> name{};
    if (pthread_getname_np(pthread_self(), name.data(), name.size()) != 0 || name[0] == '\0') {
        // At most 31 of the 32 zeroed bytes are filled, so the name stays NUL-terminated.
        std::string_view{"<unnamed>"}.copy(name.data(), name.size() - 1);
    }
    std::string message = "thread '";
    message += name.data();
    message += "' failed:\n";
    message += text;
    message += '\n';
    write_all(STDERR_FILENO, message);
    ::_exit(101);
}

}  // namespace ventarol::platform
