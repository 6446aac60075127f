#include "platform/reserved_memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace ventarol::platform {

namespace {

std::size_t page_size() {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

std::size_t round_up_to_pages(std::size_t bytes) {
    const std::size_t page = page_size();
    return (bytes + page - 1) / page * page;
}

}  // namespace

OsResult<ReservedMemory> ReservedMemory::reserve(std::size_t size) {
    if (size == 0) {
        return ReservedMemory{};
    }
    if (size > SIZE_MAX - page_size()) {
        return std::unexpected(ENOMEM);
    }
    const std::size_t reserved = round_up_to_pages(size);
    // PROT_NONE and MAP_NORESERVE: address space only, no memory and no commit charge yet.
    void* base =
        ::mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) {
        return std::unexpected(errno);
    }
    return ReservedMemory(static_cast<std::uint8_t*>(base), reserved);
}

void ReservedMemory::free_range(std::uint8_t* base, std::size_t reserved) noexcept {
    ::munmap(base, reserved);
}

OsResult<void> ReservedMemory::commit(std::size_t bytes) {
    if (bytes <= committed_) {
        return {};
    }
    if (bytes > reserved_) {
        return std::unexpected(ENOMEM);
    }
    const std::size_t target = round_up_to_pages(bytes);
    // Pages become resident only when written, so committing ahead costs no memory.
    if (::mprotect(base_ + committed_, target - committed_, PROT_READ | PROT_WRITE) != 0) {
        return std::unexpected(errno);
    }
    committed_ = target;
    return {};
}

}  // namespace ventarol::platform
