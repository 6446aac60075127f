#pragma once

// The parts of a window's engine-arguments text that our engine has settings for.

#include <string_view>

namespace ventarol::shell {

struct EngineOptions {
    bool gpu_compositing = true;        // off with "--disable-gpu" or "--disable-gpu-compositing"
    bool background_networking = true;  // off with "--disable-background-networking"

    friend bool operator==(const EngineOptions&, const EngineOptions&) = default;
};

// Reads the whitespace-separated switches; others are kept as data only.
EngineOptions engine_options(std::string_view arguments);

}  // namespace ventarol::shell
