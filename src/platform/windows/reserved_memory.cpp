/*
 * Reserves a range of address space and makes it usable piece by piece from its start. The base
 * address stays fixed as the committed part grows, so pointers into it stay valid. Reserved and
 * committed sizes are whole pages, and once the range is made read-only it can no longer grow.
 */
#include "platform/reserved_memory.hpp"

#include <windows.h>

#include <cstdint>

namespace ventarol::platform {

namespace {

std::size_t page_size() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwPageSize;
}

std::size_t round_up_to_pages(std::size_t bytes) {
    const std::size_t page = page_size();
    // With 4096-byte pages, 5000 gives 9095 / 4096 = 2 pages, that is 8192.
    return (bytes + page - 1) / page * page;
}

OsError last_error() {
    return static_cast<OsError>(::GetLastError());
}

}  // namespace

OsResult<ReservedMemory> ReservedMemory::reserve(std::size_t size) {
    if (size == 0) {
        return ReservedMemory{};
    }
    // Keeps the addition in the rounding from wrapping round to a tiny size.
    if (size > SIZE_MAX - page_size()) {
        return std::unexpected(static_cast<OsError>(ERROR_NOT_ENOUGH_MEMORY));
    }
    const std::size_t reserved = round_up_to_pages(size);
    // Address space only: no memory and no commit charge until committed.
    void* base = ::VirtualAlloc(nullptr, reserved, MEM_RESERVE, PAGE_NOACCESS);
    if (base == nullptr) {
        return std::unexpected(last_error());
    }
    return ReservedMemory(static_cast<std::uint8_t*>(base), reserved);
}

// MEM_RELEASE demands a size of 0 and the original base address; it frees the whole reservation,
// committed pages included.
void ReservedMemory::free_range(std::uint8_t* base, std::size_t /*reserved*/) noexcept {
    ::VirtualFree(base, 0, MEM_RELEASE);
}

OsResult<void> ReservedMemory::commit(std::size_t bytes) {
    if (read_only_) {
        return std::unexpected(static_cast<OsError>(ERROR_ACCESS_DENIED));
    }
    if (bytes <= committed_) {
        return {};
    }
    if (bytes > reserved_) {
        return std::unexpected(static_cast<OsError>(ERROR_NOT_ENOUGH_MEMORY));
    }
    // Cannot pass `reserved_`, which is itself a multiple of the page size. With 4096 committed, a
    // request for 5000 adds just the second page.
    const std::size_t target = round_up_to_pages(bytes);
    // Committed pages count against the commit limit but take memory only when touched.
    if (::VirtualAlloc(base_ + committed_, target - committed_, MEM_COMMIT, PAGE_READWRITE) ==
        nullptr) {
        return std::unexpected(last_error());
    }
    committed_ = target;
    return {};
}

OsResult<void> ReservedMemory::protect_read_only() {
    DWORD previous = 0;
    if (committed_ != 0 && ::VirtualProtect(base_, committed_, PAGE_READONLY, &previous) == 0) {
        return std::unexpected(last_error());
    }
    // Set even when nothing is committed, so that later commits are refused.
    read_only_ = true;
    return {};
}

}  // namespace ventarol::platform
