#pragma once

// Memory that is filled once, from its start, by appending, and read at one fixed address while
// it fills: a downloaded package lands here.
//
// The bytes are copied into a ReservedMemory range committed ahead of them in large steps, so
// on Linux the range fills with huge pages (a fault and a clear for each 2 MiB, instead of for
// each 4 KiB page) where the system offers them. seal() ends the writes by making the pages
// read-only.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/os_error.hpp"
#include "platform/reserved_memory.hpp"

namespace ventarol::platform {

class AppendOnlyMemory {
  public:
    // Room for up to `limit` bytes (address space only, no memory yet).
    static OsResult<AppendOnlyMemory> make(std::size_t limit);

    AppendOnlyMemory() = default;
    AppendOnlyMemory(AppendOnlyMemory&& other) noexcept;
    AppendOnlyMemory& operator=(AppendOnlyMemory&& other) noexcept;
    AppendOnlyMemory(const AppendOnlyMemory&) = delete;
    AppendOnlyMemory& operator=(const AppendOnlyMemory&) = delete;
    ~AppendOnlyMemory() = default;

    // Appends `bytes` after the bytes already there; the caller keeps within the limit.
    // Fails with the system's error, leaving size() as it was, when the system refuses memory or
    // the memory is sealed.
    OsResult<void> append(std::span<const std::uint8_t> bytes);

    // No writes from now on.
    OsResult<void> seal();

    // The first size() bytes are readable here; the address never changes.
    const std::uint8_t* data() const { return memory_.data(); }
    std::size_t size() const { return size_; }

  private:
    explicit AppendOnlyMemory(ReservedMemory memory) : memory_(std::move(memory)) {}

    ReservedMemory memory_;
    std::size_t size_ = 0;
};

}  // namespace ventarol::platform
