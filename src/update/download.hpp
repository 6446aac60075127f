#pragma once

// The package download: one GET of the update's download URL, the body received piece by piece
// into a PackageBuffer in memory. Nothing is written to disk.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/async/task.hpp"
#include "base/error.hpp"
#include "base/http/client.hpp"
#include "update/available_update.hpp"
#include "update/package_buffer.hpp"

namespace ventarol::update {

// Told after each received piece: its length and the total announced by Content-Length (if any).
using ProgressObserver = std::function<void(std::size_t, std::optional<std::uint64_t>)>;
// Told once when the whole body has arrived.
using FinishObserver = std::function<void()>;

// Downloads the package of `update`, which must outlive the returned task (the loop need not). The
// request carries Accept "application/octet-stream" (unless the update's extra headers carry an
// Accept), the updater's User-Agent "ventarol-updater/" + `update.currentVersion` (the running
// program's version), the extra headers, proxy and CA file of `update.request`, and no time limit.
// Packages larger than PackageBuffer::default_limit fail.
async::Task<base::Result<PackageBuffer>> download_package(http::LoopHandle loop,
                                                          const AvailableUpdate& update,
                                                          ProgressObserver on_progress,
                                                          FinishObserver on_finish);

// The same with a size limit of the caller's choosing.
async::Task<base::Result<PackageBuffer>> download_package(http::LoopHandle loop,
                                                          const AvailableUpdate& update,
                                                          ProgressObserver on_progress,
                                                          FinishObserver on_finish,
                                                          std::size_t limit);

}  // namespace ventarol::update
