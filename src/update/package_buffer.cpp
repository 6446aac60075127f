#include "update/package_buffer.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/os_error.hpp"

namespace ventarol::update {

namespace {

constexpr std::size_t kMebibyte = std::size_t{1} << 20;
constexpr std::size_t kGibibyte = std::size_t{1} << 30;

// Committing grows at least this much at a time, and at least doubles, to keep system calls
// few; committed pages that are never written cost no memory.
constexpr std::size_t kLeastCommit = kMebibyte;

constexpr std::string_view kTooLargePrefix = "the update package is larger than ";

std::string too_large_text(std::size_t limit) {
    if (limit != 0 && limit % kGibibyte == 0) {
        return std::string(kTooLargePrefix) + std::to_string(limit / kGibibyte) + " GiB";
    }
    if (limit != 0 && limit % kMebibyte == 0) {
        return std::string(kTooLargePrefix) + std::to_string(limit / kMebibyte) + " MiB";
    }
    return std::string(kTooLargePrefix) + std::to_string(limit) + " bytes";
}

}  // namespace

base::Result<PackageBuffer> PackageBuffer::make(std::size_t limit) {
    auto memory = platform::ReservedMemory::reserve(limit);
    if (!memory) {
        return base::fail(platform::os_error_text(memory.error()));
    }
    return PackageBuffer(std::move(*memory), limit);
}

base::Result<void> PackageBuffer::append(std::span<const std::uint8_t> piece) {
    if (piece.empty()) {
        return {};
    }
    if (piece.size() > limit_ - size_) {
        return base::fail(too_large_text(limit_));
    }
    const std::size_t needed = size_ + piece.size();
    if (needed > memory_.committed()) {
        const std::size_t grown = std::max({needed, 2 * memory_.committed(), kLeastCommit});
        if (auto committed = memory_.commit(std::min(grown, memory_.reserved())); !committed) {
            return base::fail(platform::os_error_text(committed.error()));
        }
    }
    std::memcpy(memory_.data() + size_, piece.data(), piece.size());
    size_ = needed;
    return {};
}

}  // namespace ventarol::update
