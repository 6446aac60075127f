#include "platform/append_only_memory.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ventarol::platform {

AppendOnlyMemory::AppendOnlyMemory(AppendOnlyMemory&& other) noexcept
    : memory_(std::move(other.memory_)), size_(std::exchange(other.size_, 0)) {}

AppendOnlyMemory& AppendOnlyMemory::operator=(AppendOnlyMemory&& other) noexcept {
    if (this != &other) {
        memory_ = std::move(other.memory_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

OsResult<AppendOnlyMemory> AppendOnlyMemory::make(std::size_t limit) {
    auto memory = ReservedMemory::reserve(std::max<std::size_t>(limit, 1));
    if (!memory) {
        return std::unexpected(memory.error());
    }
    return AppendOnlyMemory(std::move(*memory));
}

OsResult<void> AppendOnlyMemory::append(std::span<const std::uint8_t> bytes) {
    const std::size_t needed = size_ + bytes.size();
    // Commits ahead in whole large pages, at least doubling: few system calls, and memory that
    // can be backed by large pages. Committed pages that are never written cost no memory.
    // Committing fails once the memory is sealed.
    std::size_t commit = needed;
    if (needed > memory_.committed()) {
        const std::size_t step = ReservedMemory::kLargePage;
        const std::size_t wanted = std::max(needed, 2 * memory_.committed());
        commit = std::max(needed, std::min((wanted + step - 1) / step * step, memory_.reserved()));
    }
    if (auto committed = memory_.commit(commit); !committed) {
        return committed;
    }
    std::memcpy(memory_.data() + size_, bytes.data(), bytes.size());
    size_ = needed;
    return {};
}

OsResult<void> AppendOnlyMemory::seal() {
    return memory_.protect_read_only();
}

}  // namespace ventarol::platform
