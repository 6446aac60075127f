#pragma once

// Whether an announced version is an update for the running one.

#include "base/semver.hpp"

namespace ventarol::update {

// By default an update must be newer than the current version (build metadata breaking ties);
// with downgrades allowed any version that differs in any part counts.
inline bool is_update(const base::Version& announced, const base::Version& current,
                      bool allow_downgrades) {
    return allow_downgrades ? announced != current : announced > current;
}

}  // namespace ventarol::update
