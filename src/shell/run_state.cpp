/*
 * Spends the user's act when a decision takes it and keeps one permission answer per kind.
 */
#include "shell/run_state.hpp"

namespace ventarol::shell {

void RunState::spend(const Decision& decided) {
    if (decided.spends == Spends::user_act) {
        unused_act_ = false;
    }
}

Remembered RunState::remembered(PermissionKind kind) const {
    const auto answer = allowed_.find(kind);
    // An absent kind was never answered, unlike a stored false, which means denied.
    if (answer == allowed_.end()) {
        return Remembered::nothing;
    }
    return answer->second ? Remembered::allowed : Remembered::denied;
}

void RunState::remember(const std::vector<PermissionKind>& kinds, bool allowed) {
    for (const auto kind : kinds) {
        allowed_[kind] = allowed;
    }
}

}  // namespace ventarol::shell
