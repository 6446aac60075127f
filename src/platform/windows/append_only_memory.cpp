#include "platform/append_only_memory.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace ventarol::platform {

namespace {

// Committing grows at least this much at a time, and at least doubles, to keep system calls
// few; committed pages that are never written cost no memory.
constexpr std::size_t kLeastCommit = std::size_t{1} << 20;

std::size_t page_size() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwPageSize;
}

std::size_t round_up_to_pages(std::size_t bytes) {
    const std::size_t page = page_size();
    return (std::max<std::size_t>(bytes, 1) + page - 1) / page * page;
}

OsError last_error() {
    return static_cast<OsError>(::GetLastError());
}

}  // namespace

OsResult<AppendOnlyMemory> AppendOnlyMemory::make(std::size_t limit) {
    if (limit > SIZE_MAX / 2) {
        return std::unexpected(static_cast<OsError>(ERROR_NOT_ENOUGH_MEMORY));
    }
    const std::size_t reserved = round_up_to_pages(limit);
    // Address space only: no memory and no commit charge until committed.
    void* base = ::VirtualAlloc(nullptr, reserved, MEM_RESERVE, PAGE_NOACCESS);
    if (base == nullptr) {
        return std::unexpected(last_error());
    }
    AppendOnlyMemory memory;
    memory.data_ = static_cast<std::uint8_t*>(base);
    memory.mapped_ = reserved;
    return memory;
}

AppendOnlyMemory::AppendOnlyMemory(AppendOnlyMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      size_(std::exchange(other.size_, 0)),
      committed_(std::exchange(other.committed_, 0)),
      sealed_(std::exchange(other.sealed_, false)) {}

AppendOnlyMemory& AppendOnlyMemory::operator=(AppendOnlyMemory&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
        size_ = std::exchange(other.size_, 0);
        committed_ = std::exchange(other.committed_, 0);
        sealed_ = std::exchange(other.sealed_, false);
    }
    return *this;
}

AppendOnlyMemory::~AppendOnlyMemory() {
    release();
}

void AppendOnlyMemory::release() noexcept {
    if (data_ != nullptr) {
        ::VirtualFree(data_, 0, MEM_RELEASE);
    }
    data_ = nullptr;
    mapped_ = 0;
    size_ = 0;
    committed_ = 0;
    sealed_ = false;
}

OsResult<void> AppendOnlyMemory::append(std::span<const std::uint8_t> bytes) {
    // The pages are read-only once sealed; a write would fault instead of failing.
    if (sealed_) {
        return std::unexpected(static_cast<OsError>(ERROR_ACCESS_DENIED));
    }
    const std::size_t needed = size_ + bytes.size();
    if (needed > committed_) {
        const std::size_t target =
            std::min(round_up_to_pages(std::max({needed, 2 * committed_, kLeastCommit})), mapped_);
        if (needed > target) {
            return std::unexpected(static_cast<OsError>(ERROR_NOT_ENOUGH_MEMORY));
        }
        // Committed pages count against the commit limit but take memory only when touched.
        if (::VirtualAlloc(data_ + committed_, target - committed_, MEM_COMMIT, PAGE_READWRITE) ==
            nullptr) {
            return std::unexpected(last_error());
        }
        committed_ = target;
    }
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ = needed;
    return {};
}

OsResult<void> AppendOnlyMemory::seal() {
    DWORD previous = 0;
    if (committed_ != 0 && ::VirtualProtect(data_, committed_, PAGE_READONLY, &previous) == 0) {
        return std::unexpected(last_error());
    }
    sealed_ = true;
    return {};
}

}  // namespace ventarol::platform
