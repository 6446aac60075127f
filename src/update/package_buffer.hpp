#pragma once

// The in-memory buffer that receives an update package while it downloads.
//
// A doubling vector peaks near twice the package size (old and new block both alive during the
// copy). This buffer instead reserves one contiguous range of address space for the largest
// accepted package and makes pages usable as data arrives: the data never moves, growing never
// copies, and resident memory stays close to the package size.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "base/error.hpp"
#include "platform/reserved_memory.hpp"

namespace ventarol::update {

class PackageBuffer {
  public:
    // The largest package the updater accepts: 1 GiB.
    static constexpr std::size_t kDefaultLimit = std::size_t{1} << 30;

    // An empty buffer that can grow to `limit` bytes. Fails with the operating system's text
    // when the address range cannot be reserved.
    static base::Result<PackageBuffer> make(std::size_t limit = kDefaultLimit);

    PackageBuffer() = default;  // empty, with a limit of 0
    // A moved-from buffer is empty with a limit of 0.
    PackageBuffer(PackageBuffer&& other) noexcept
        : memory_(std::move(other.memory_)),
          size_(std::exchange(other.size_, 0)),
          limit_(std::exchange(other.limit_, 0)) {}
    PackageBuffer& operator=(PackageBuffer&& other) noexcept {
        memory_ = std::move(other.memory_);
        size_ = std::exchange(other.size_, 0);
        limit_ = std::exchange(other.limit_, 0);
        return *this;
    }
    PackageBuffer(const PackageBuffer&) = delete;
    PackageBuffer& operator=(const PackageBuffer&) = delete;

    // Appends `piece` at the end. Fails, leaving the contents unchanged, when the result would
    // exceed the limit ("the update package is larger than 1 GiB" for the default limit) or the
    // system refuses more memory.
    base::Result<void> append(std::span<const std::uint8_t> piece);

    const std::uint8_t* data() const { return memory_.data(); }
    std::size_t size() const { return size_; }
    std::size_t limit() const { return limit_; }
    std::span<const std::uint8_t> span() const { return {memory_.data(), size_}; }

  private:
    PackageBuffer(platform::ReservedMemory memory, std::size_t limit)
        : memory_(std::move(memory)), limit_(limit) {}

    platform::ReservedMemory memory_;
    std::size_t size_ = 0;
    std::size_t limit_ = 0;
};

}  // namespace ventarol::update
