/*
 * Copies the arguments after argv[0] into strings; an argc of 0 or 1 gives an empty list.
 */
#include "platform/console.hpp"

namespace ventarol::platform {

std::vector<std::string> program_arguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

void use_binary_standard_streams() {}

}  // namespace ventarol::platform
