#pragma once

// The in-memory buffer that receives an update package while it downloads.
//
// A doubling vector peaks near twice the package size (old and new block during a copy). This
// buffer instead reserves one contiguous range of address space up front, inaccessible and
// uncharged (PROT_NONE), and makes pages readable and writable only as data arrives. The data
// never moves, is never copied when the buffer grows, and resident memory stays close to the
// package size.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/error.hpp"

namespace ventarol::update {

class PackageBuffer {
  public:
    // The largest package the updater accepts: 1 GiB.
    static constexpr std::size_t default_limit = std::size_t{1} << 30;

    // An empty buffer that can grow up to `limit` bytes. Fails with the operating system's text
    // when the address range cannot be reserved.
    static base::Result<PackageBuffer> make(std::size_t limit = default_limit);

    PackageBuffer() = default;  // empty, cannot grow
    PackageBuffer(PackageBuffer&& other) noexcept;
    PackageBuffer& operator=(PackageBuffer&& other) noexcept;
    PackageBuffer(const PackageBuffer&) = delete;
    PackageBuffer& operator=(const PackageBuffer&) = delete;
    ~PackageBuffer();

    // Appends `piece` at the end. Fails, leaving the contents unchanged, when the result would
    // exceed the limit ("the update package is larger than 1 GiB" for the default limit) or the
    // system refuses more memory.
    base::Result<void> append(std::span<const std::uint8_t> piece);

    const std::uint8_t* data() const { return base_; }
    std::size_t size() const { return size_; }
    std::size_t limit() const { return limit_; }
    std::span<const std::uint8_t> span() const { return {base_, size_}; }

  private:
    PackageBuffer(std::uint8_t* base, std::size_t reserved, std::size_t limit);
    void release() noexcept;

    std::uint8_t* base_ = nullptr;
    std::size_t reserved_ = 0;   // bytes of address space reserved at base_
    std::size_t committed_ = 0;  // bytes at base_ made readable and writable
    std::size_t size_ = 0;
    std::size_t limit_ = 0;
};

}  // namespace ventarol::update
