#pragma once

// The package download: one GET of the update's download URL, the body received piece by piece
// into a PackageBuffer in memory. Nothing is written to disk.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "base/async/task.hpp"
#include "base/error.hpp"
#include "http/client.hpp"
#include "update/available_update.hpp"
#include "update/package_buffer.hpp"

namespace ventarol::update {

// Told after each received piece: its length and the total announced by Content-Length (if any).
using ProgressObserver = std::function<void(std::size_t, std::optional<std::uint64_t>)>;
// Told once when the whole body has arrived.
using FinishObserver = std::function<void()>;
// Told each new stretch of the package once it lies in the buffer, in order from the first byte,
// while later bytes keep arriving.
using ReceivedObserver = std::function<void(std::span<const std::uint8_t>)>;

// Downloads the package of `update`, which must outlive the returned task (the loop need not). The
// request carries Accept "application/octet-stream" (unless the update's extra headers carry an
// Accept), the updater's User-Agent (updater_user_agent()), the extra headers, proxy and CA file of
// `update.request`, and no time limit. Packages larger than PackageBuffer::kDefaultLimit fail.
base::async::Task<base::Result<PackageBuffer>> download_package(http::LoopHandle loop,
                                                                const AvailableUpdate& update,
                                                                ProgressObserver on_progress,
                                                                FinishObserver on_finish);

// The same with a size limit of the caller's choosing.
base::async::Task<base::Result<PackageBuffer>> download_package(http::LoopHandle loop,
                                                                const AvailableUpdate& update,
                                                                ProgressObserver on_progress,
                                                                FinishObserver on_finish,
                                                                std::size_t limit);

// The same, telling `on_received` the package's bytes as they land.
base::async::Task<base::Result<PackageBuffer>> download_package(
    http::LoopHandle loop, const AvailableUpdate& update, ProgressObserver on_progress,
    FinishObserver on_finish, std::size_t limit, ReceivedObserver on_received);

// The package download followed by its signature check against `pubkey_base64`, with the
// texts and in the order of download_package() and verify_signature(); nothing else happens.
// A pre-hashed signature's hash is computed while the package arrives.
base::async::Task<base::Result<PackageBuffer>> download_verified_package(
    http::LoopHandle loop, const AvailableUpdate& update, std::string pubkey_base64,
    bool require_signed_version);

}  // namespace ventarol::update
