/*
 * Turns window focus changes into memory targets for the engine. The returned listener keeps the
 * window handle and reaches the engine through it at each event, and only for events that have a
 * level.
 */
#include "shell/focus_memory_rule.hpp"

#include <optional>
#include <utility>

namespace ventarol::shell {

namespace {

std::optional<MemoryUsageTargetLevel> level_for(WindowEvent event) {
    switch (event) {
        case WindowEvent::focus_gained:
            return MemoryUsageTargetLevel::normal;
        case WindowEvent::focus_lost:
            return MemoryUsageTargetLevel::low;
        // Closing has no level, so the listener returns before touching the engine.
        case WindowEvent::closed:
            break;
    }
    return std::nullopt;
}

}  // namespace

WindowEventListener focus_memory_rule(WindowHandle window) {
    return [window = std::move(window)](WindowEvent event) {
        const auto level = level_for(event);
        if (!level) {
            return;
        }
        window->with_engine([&](Engine& engine) {
            if (auto* memory = engine.memory_target()) {
                (void)memory->set_level(*level);
            }
        });
    };
}

}  // namespace ventarol::shell
