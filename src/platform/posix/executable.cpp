/*
 * Finds the running program by reading the /proc/self/exe link, and turns a failure into the
 * system's message with its code.
 */
#include "platform/executable.hpp"

#include <string>

#include "platform/os_error.hpp"

namespace ventarol::platform {

base::Result<std::filesystem::path> executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return base::fail(os_error_text(error.value()));
    }
    return path;
}

}  // namespace ventarol::platform
