#pragma once

// The in-memory buffer that receives an update package while it downloads.
//
// A doubling vector peaks near twice the package size (old and new block both alive during the
// copy). This buffer instead lies in one contiguous range of addresses, reserved for the largest
// accepted package, that fills as data arrives (platform::AppendOnlyMemory): the data never
// moves, growing never copies, and resident memory stays close to the package size. Once the
// download has ended the buffer is sealed, so the bytes the signature check reads are the bytes
// handed to the installer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "base/error.hpp"
#include "platform/append_only_memory.hpp"

namespace ventarol::update {

class PackageBuffer {
  public:
    // The largest package the updater accepts: 1 GiB.
    static constexpr std::size_t kDefaultLimit = std::size_t{1} << 30;

    // An empty buffer that can grow to `limit` bytes. Fails with the operating system's text
    // when the memory cannot be set up.
    static base::Result<PackageBuffer> make(std::size_t limit = kDefaultLimit);

    PackageBuffer() = default;  // empty, with a limit of 0
    // A moved-from buffer is empty with a limit of 0.
    PackageBuffer(PackageBuffer&& other) noexcept
        : memory_(std::move(other.memory_)), limit_(std::exchange(other.limit_, 0)) {}
    PackageBuffer& operator=(PackageBuffer&& other) noexcept {
        memory_ = std::move(other.memory_);
        limit_ = std::exchange(other.limit_, 0);
        return *this;
    }
    PackageBuffer(const PackageBuffer&) = delete;
    PackageBuffer& operator=(const PackageBuffer&) = delete;

    // Appends `piece` at the end. Fails, leaving the contents unchanged, when the result would
    // exceed the limit ("the update package is larger than 1 GiB" for the default limit) or the
    // system refuses more memory.
    base::Result<void> append(std::span<const std::uint8_t> piece);

    // No appends from now on; fails with the operating system's text.
    base::Result<void> seal();

    const std::uint8_t* data() const { return memory_.data(); }
    std::size_t size() const { return memory_.size(); }
    std::size_t limit() const { return limit_; }
    std::span<const std::uint8_t> span() const { return {memory_.data(), memory_.size()}; }

  private:
    PackageBuffer(platform::AppendOnlyMemory memory, std::size_t limit)
        : memory_(std::move(memory)), limit_(limit) {}

    platform::AppendOnlyMemory memory_;
    std::size_t limit_ = 0;
};

}  // namespace ventarol::update
