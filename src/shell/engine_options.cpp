/*
 * Scans the text one switch at a time, shortening its own view of it until only whitespace is
 * left. Options start out on and switches only turn them off, so order and repeats do not matter.
 */
#include "shell/engine_options.hpp"

namespace ventarol::shell {

namespace {

constexpr std::string_view kSpaces = " \t\r\n";

}  // namespace

EngineOptions engine_options(std::string_view arguments) {
    EngineOptions options;
    while (!arguments.empty()) {
        const auto start = arguments.find_first_not_of(kSpaces);
        if (start == std::string_view::npos) {
            break;
        }
        arguments.remove_prefix(start);
        const auto switch_text = arguments.substr(0, arguments.find_first_of(kSpaces));
        arguments.remove_prefix(switch_text.size());
        // Whole switches are compared, so "--disable-gpu=1" changes nothing.
        if (switch_text == "--disable-gpu" || switch_text == "--disable-gpu-compositing") {
            options.gpu_compositing = false;
        } else if (switch_text == "--disable-background-networking") {
            options.background_networking = false;
        }
    }
    return options;
}

}  // namespace ventarol::shell
