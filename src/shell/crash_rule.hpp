#pragma once

// What a window does when its web process dies: it reloads the page by itself, unless the
// page was reloaded only a short while before, when reloading would likely just repeat the
// crash; the user then decides.

#include <chrono>
#include <optional>

namespace ventarol::shell {

enum class CrashAnswer { reload, ask_user };

class CrashRule {
  public:
    using Clock = std::chrono::steady_clock;
    // A crash this soon after a reload counts as a repeat.
    static constexpr std::chrono::seconds kSoon{60};

    CrashAnswer crashed(Clock::time_point now);
    // The user reloaded after a repeat: a crash soon after this asks again.
    void reloaded_by_user(Clock::time_point now) { last_reload_ = now; }

  private:
    std::optional<Clock::time_point> last_reload_;
};

}  // namespace ventarol::shell
