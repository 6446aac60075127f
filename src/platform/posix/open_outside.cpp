#include "platform/open_outside.hpp"

#include <string>
#include <vector>

#include "platform/posix/spawn_report.hpp"

namespace ventarol::platform {

namespace {

constexpr const char* kOpener = "xdg-open";

}  // namespace

// Started detached, like the launcher's programs, so that a long-lived GUI process gathers no
// zombies and needs no thread to wait for the handler.
void open_outside(std::string_view url) {
    const auto opener = posix::find_program(kOpener);
    if (!opener) {
        return;
    }
    posix::spawn_detached(*opener, {kOpener, std::string{url}});
}

}  // namespace ventarol::platform
