/*
 * Stands in for a window and its engine without a display. The engine is its own capability
 * object: it hands out itself, or null when the matching offers_ flag is off, so code under test
 * can meet both cases. Tests set the public fields beforehand and read them afterwards.
 */
#pragma once

// A window whose engine may or may not offer each capability, recording what was asked of it.

#include <optional>
#include <string>
#include <vector>

#include "shell/window.hpp"

namespace ventarol::test_support {

class FakeEngine final : public shell::Engine,
                         public shell::UserAgentCapability,
                         public shell::MemoryTargetCapability {
  public:
    bool offers_user_agent = true;
    bool offers_memory_target = true;
    bool fail = false;
    std::string agent = "Engine/1.0 (Test)";
    std::vector<shell::MemoryUsageTargetLevel> levels;

    shell::UserAgentCapability* user_agent() override { return offers_user_agent ? this : nullptr; }
    shell::MemoryTargetCapability* memory_target() override {
        return offers_memory_target ? this : nullptr;
    }
    base::Result<std::string> get() override {
        // Only reading the agent fails on request; set() and set_level() still succeed and record.
        if (fail) {
            return base::fail("no agent");
        }
        return agent;
    }
    base::Result<void> set(const std::string& value) override {
        agent = value;
        return {};
    }
    base::Result<void> set_level(shell::MemoryUsageTargetLevel level) override {
        levels.push_back(level);
        return {};
    }
};

class FakeWindow final : public shell::Window {
  public:
    explicit FakeWindow(std::string label) : label_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    // The function runs at once on the caller's thread, so its effects on engine can be checked as
    // soon as this returns.
    void with_engine(const std::function<void(shell::Engine&)>& fn) override { fn(engine); }
    void add_event_listener(shell::WindowEventListener listener) override {
        listeners.push_back(std::move(listener));
    }
    // Like a real window, a closed one lets go of its listeners (which may hold its handle).
    void close() override {
        // Listeners must hear of the closing before they are dropped; in the reverse order nobody
        // would receive the event.
        emit(shell::WindowEvent::closed);
        listeners.clear();
    }
    // Tests may also call this directly to deliver an event without closing, which leaves the
    // listeners registered.
    void emit(shell::WindowEvent event) {
        for (const auto& listener : listeners) {
            listener(event);
        }
    }

    FakeEngine engine;
    std::vector<shell::WindowEventListener> listeners;

  private:
    std::string label_;
};

}  // namespace ventarol::test_support
