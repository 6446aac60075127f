/*
 * Copies each embedded byte range into a string of its own, in the table's order, anew on every
 * call.
 */
#include "shell/page_scripts.hpp"

#include <cstdint>
#include <span>

#include "shell/page_scripts_data.hpp"

namespace ventarol::shell {

std::vector<std::string> page_scripts() {
    std::vector<std::string> scripts;
    for (const std::span<const std::uint8_t> script : page_scripts_data) {
        scripts.emplace_back(script.begin(), script.end());
    }
    return scripts;
}

}  // namespace ventarol::shell
