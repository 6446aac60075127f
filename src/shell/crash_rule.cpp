/*
 * Reloads after a crash unless the last reload was under 60 seconds ago; asking leaves that time
 * unchanged.
 */
#include "shell/crash_rule.hpp"

namespace ventarol::shell {

CrashAnswer CrashRule::crashed(Clock::time_point now) {
    if (last_reload_ && now - *last_reload_ < kSoon) {
        return CrashAnswer::ask_user;
    }
    last_reload_ = now;
    return CrashAnswer::reload;
}

}  // namespace ventarol::shell
