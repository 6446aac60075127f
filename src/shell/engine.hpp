#pragma once

// The web engine behind a web view, as far as the application adjusts it. Each adjustment is an
// optional capability: an engine that lacks one returns null for it, and the caller then does
// nothing and reports nothing.

#include <string>

#include "base/error.hpp"

namespace ventarol::shell {

// The engine's own user agent, readable and replaceable.
class UserAgentCapability {
  public:
    virtual ~UserAgentCapability() = default;
    virtual base::Result<std::string> get() = 0;
    virtual base::Result<void> set(const std::string& user_agent) = 0;
};

enum class MemoryUsageTargetLevel { normal = 0, low = 1 };

// How much memory the engine tries to keep.
class MemoryTargetCapability {
  public:
    virtual ~MemoryTargetCapability() = default;
    virtual base::Result<void> set_level(MemoryUsageTargetLevel level) = 0;
};

class Engine {
  public:
    virtual ~Engine() = default;
    virtual UserAgentCapability* user_agent() { return nullptr; }
    virtual MemoryTargetCapability* memory_target() { return nullptr; }
};

}  // namespace ventarol::shell
