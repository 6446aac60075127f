#include "platform/reserved_memory.hpp"

#include <windows.h>

#include <cstdint>
#include <utility>

namespace ventarol::platform {

namespace {

std::size_t page_size() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwPageSize;
}

std::size_t round_up_to_pages(std::size_t bytes) {
    const std::size_t page = page_size();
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

ReservedMemory::ReservedMemory(ReservedMemory&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      reserved_(std::exchange(other.reserved_, 0)),
      committed_(std::exchange(other.committed_, 0)) {}

ReservedMemory& ReservedMemory::operator=(ReservedMemory&& other) noexcept {
    if (this != &other) {
        release();
        base_ = std::exchange(other.base_, nullptr);
        reserved_ = std::exchange(other.reserved_, 0);
        committed_ = std::exchange(other.committed_, 0);
    }
    return *this;
}

ReservedMemory::~ReservedMemory() {
    release();
}

void ReservedMemory::release() noexcept {
    if (base_ != nullptr) {
        ::VirtualFree(base_, 0, MEM_RELEASE);
        base_ = nullptr;
        reserved_ = 0;
        committed_ = 0;
    }
}

OsResult<void> ReservedMemory::commit(std::size_t bytes) {
    if (bytes <= committed_) {
        return {};
    }
    if (bytes > reserved_) {
        return std::unexpected(static_cast<OsError>(ERROR_NOT_ENOUGH_MEMORY));
    }
    const std::size_t target = round_up_to_pages(bytes);
    // Committed pages count against the commit limit but take memory only when touched.
    if (::VirtualAlloc(base_ + committed_, target - committed_, MEM_COMMIT, PAGE_READWRITE) ==
        nullptr) {
        return std::unexpected(last_error());
    }
    committed_ = target;
    return {};
}

}  // namespace ventarol::platform
