#include "platform/reserved_memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace ventarol::platform {

namespace {

std::size_t page_size() {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

std::size_t round_up(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

// PROT_NONE and MAP_NORESERVE: address space only, no memory and no commit charge yet.
void* map_address_space(std::size_t bytes) {
    return ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
}

}  // namespace

OsResult<ReservedMemory> ReservedMemory::reserve(std::size_t size) {
    if (size == 0) {
        return ReservedMemory{};
    }
    if (size > SIZE_MAX - 2 * kLargePage) {
        return std::unexpected(ENOMEM);
    }
    const std::size_t reserved = round_up(size, page_size());
    if (reserved < kLargePage) {
        void* base = map_address_space(reserved);
        if (base == MAP_FAILED) {
            return std::unexpected(errno);
        }
        return ReservedMemory(static_cast<std::uint8_t*>(base), reserved);
    }
    // One large page more than asked, then the ends cut off, leaves a range that starts on a
    // large-page boundary.
    void* area = map_address_space(reserved + kLargePage);
    if (area == MAP_FAILED) {
        return std::unexpected(errno);
    }
    auto* const start = static_cast<std::uint8_t*>(area);
    auto* const base = start + round_up(reinterpret_cast<std::uintptr_t>(start), kLargePage) -
                       reinterpret_cast<std::uintptr_t>(start);
    if (base > start) {
        ::munmap(start, static_cast<std::size_t>(base - start));
    }
    if (auto* const end = start + reserved + kLargePage; base + reserved < end) {
        ::munmap(base + reserved, static_cast<std::size_t>(end - (base + reserved)));
    }
    // Only a hint: without transparent huge pages the range works the same with small ones.
    ::madvise(base, reserved, MADV_HUGEPAGE);
    return ReservedMemory(base, reserved);
}

void ReservedMemory::free_range(std::uint8_t* base, std::size_t reserved) noexcept {
    ::munmap(base, reserved);
}

OsResult<void> ReservedMemory::commit(std::size_t bytes) {
    if (read_only_) {
        return std::unexpected(EACCES);
    }
    if (bytes <= committed_) {
        return {};
    }
    if (bytes > reserved_) {
        return std::unexpected(ENOMEM);
    }
    const std::size_t target = round_up(bytes, page_size());
    // Pages become resident only when written, so committing ahead costs no memory.
    if (::mprotect(base_ + committed_, target - committed_, PROT_READ | PROT_WRITE) != 0) {
        return std::unexpected(errno);
    }
    committed_ = target;
    return {};
}

OsResult<void> ReservedMemory::protect_read_only() {
    if (committed_ != 0 && ::mprotect(base_, committed_, PROT_READ) != 0) {
        return std::unexpected(errno);
    }
    read_only_ = true;
    return {};
}

}  // namespace ventarol::platform
