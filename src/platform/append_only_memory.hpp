#pragma once

// Memory that is filled once, from its start, by appending, and read at one fixed address while
// it fills: a downloaded package lands here.
//
// On Linux the bytes go into an anonymous memory file with pwrite and are read through a
// read-only mapping of that file. Fresh anonymous pages would be faulted in and zeroed one page at
// a time as they are first written, which on some machines costs more than the download itself;
// writes into the file take whole pages without zeroing them and no fault at all. Windows keeps
// reserved and committed memory (ReservedMemory). seal() ends the writes: on Linux the file's
// seals forbid any further write or resize, on Windows the pages become read-only.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/os_error.hpp"

namespace ventarol::platform {

class AppendOnlyMemory {
  public:
    // Room for up to `limit` bytes (at least one page of address space, no memory yet).
    static OsResult<AppendOnlyMemory> make(std::size_t limit);

    AppendOnlyMemory() = default;
    AppendOnlyMemory(AppendOnlyMemory&& other) noexcept;
    AppendOnlyMemory& operator=(AppendOnlyMemory&& other) noexcept;
    AppendOnlyMemory(const AppendOnlyMemory&) = delete;
    AppendOnlyMemory& operator=(const AppendOnlyMemory&) = delete;
    ~AppendOnlyMemory();

    // Appends `bytes` after the bytes already there; the caller keeps within the limit.
    // Fails with the system's error, leaving size() as it was, when the system refuses memory or
    // the memory is sealed.
    OsResult<void> append(std::span<const std::uint8_t> bytes);

    // No writes from now on.
    OsResult<void> seal();

    // The first size() bytes are readable here; the address never changes.
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

  private:
    void release() noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t mapped_ = 0;
    std::size_t size_ = 0;
#ifdef _WIN32
    std::size_t committed_ = 0;
    bool sealed_ = false;
#else
    int file_ = -1;
#endif
};

}  // namespace ventarol::platform
