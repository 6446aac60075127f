#pragma once

// A contiguous range of address space reserved up front and made usable from its start as it is
// needed. Reserved but unused pages cost neither memory nor commit charge; used pages never move.
//
// On Linux a range of kLargePage bytes or more starts on a kLargePage boundary and asks for
// transparent huge pages: writing it then takes one fault and one clear for each 2 MiB instead
// of for each 4 KiB page, which is most of what filling fresh memory costs.

#include <cstddef>
#include <cstdint>

#include "platform/os_error.hpp"

namespace ventarol::platform {

class ReservedMemory {
  public:
    // Committing in whole multiples of this from the start lets the system back the range with
    // large pages where it can.
    static constexpr std::size_t kLargePage = std::size_t{2} << 20;

    // Reserves at least `size` bytes of address space, inaccessible until committed.
    static OsResult<ReservedMemory> reserve(std::size_t size);

    ReservedMemory() = default;
    ReservedMemory(ReservedMemory&& other) noexcept;
    ReservedMemory& operator=(ReservedMemory&& other) noexcept;
    ReservedMemory(const ReservedMemory&) = delete;
    ReservedMemory& operator=(const ReservedMemory&) = delete;
    ~ReservedMemory();

    // Makes at least the first `bytes` bytes readable and writable (whole pages, never more
    // than reserved). Already committed bytes stay as they are.
    OsResult<void> commit(std::size_t bytes);

    // Makes the committed pages read-only; nothing commits or writes after it.
    OsResult<void> protect_read_only();

    std::uint8_t* data() const { return base_; }
    std::size_t reserved() const { return reserved_; }
    std::size_t committed() const { return committed_; }

  private:
    ReservedMemory(std::uint8_t* base, std::size_t reserved) : base_(base), reserved_(reserved) {}
    void release() noexcept;
    // Gives a reserved range back to the system (one implementation per OS).
    static void free_range(std::uint8_t* base, std::size_t reserved) noexcept;

    std::uint8_t* base_ = nullptr;
    std::size_t reserved_ = 0;
    std::size_t committed_ = 0;
    bool read_only_ = false;
};

}  // namespace ventarol::platform
