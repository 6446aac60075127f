#pragma once

// The update check: asks the update endpoints in turn for a release manifest, and answers with
// the available update, no update (nullopt) or the updater error.

#include <cstddef>
#include <optional>

#include "base/async/task.hpp"
#include "base/error.hpp"
#include "http/io_loop.hpp"
#include "update/available_update.hpp"
#include "update/updater.hpp"

namespace ventarol::update {

// Manifests are small; a body beyond this bound ends the check with kManifestTooLarge.
inline constexpr std::size_t kManifestLimit = std::size_t{4} << 20;
inline constexpr std::string_view kManifestTooLarge = "the update manifest is larger than 4 MiB";

inline constexpr std::string_view kNoValidRelease =
    "Could not fetch a valid release JSON from the remote";

// `updater` must outlive the returned task; the loop need not.
base::async::Task<base::Result<std::optional<AvailableUpdate>>> check_for_update(
    const Updater& updater, http::LoopHandle loop);

}  // namespace ventarol::update
