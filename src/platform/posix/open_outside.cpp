#include "platform/open_outside.hpp"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace ventarol::platform {

namespace {

constexpr const char* kOpener = "xdg-open";

// Collects the exit status of `pid` off the calling thread, so that a long-lived GUI
// process gathers no zombies and never blocks on the handler.
void reap_in_background(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays unreaped until the process ends.
    }
}

}  // namespace

void open_outside(std::string_view url) {
    std::string opener{kOpener};
    std::string argument{url};
    char* argv[] = {opener.data(), argument.data(), nullptr};

    pid_t pid = 0;
    if (::posix_spawnp(&pid, kOpener, nullptr, nullptr, argv, environ) != 0) {
        return;
    }
    reap_in_background(pid);
}

}  // namespace ventarol::platform
