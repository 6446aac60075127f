/*
 * Puts a size limit and readable error texts around platform::AppendOnlyMemory. A buffer is made
 * for its limit, filled by append and closed by seal; system errors pass through os_error_text,
 * while an oversized piece is refused before the memory is touched.
 */
#include "update/package_buffer.hpp"

#include <string>

#include "platform/os_error.hpp"

namespace ventarol::update {

namespace {

constexpr std::size_t kMebibyte = std::size_t{1} << 20;
constexpr std::size_t kGibibyte = std::size_t{1} << 30;

constexpr std::string_view kTooLargePrefix = "the update package is larger than ";

std::string too_large_text(std::size_t limit) {
    // The largest unit that divides evenly is used: 1536 MiB reads "1536 MiB", not "1.5 GiB". Zero
    // divides evenly by both units, so it is excluded to read "0 bytes".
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
    auto memory = platform::AppendOnlyMemory::make(limit);
    if (!memory) {
        return base::fail(platform::os_error_text(memory.error()));
    }
    return PackageBuffer(std::move(*memory), limit);
}

base::Result<void> PackageBuffer::append(std::span<const std::uint8_t> piece) {
    if (piece.empty()) {
        return {};
    }
    // Subtracting from the limit avoids a sum that could wrap around for a huge piece.
    if (piece.size() > limit_ - memory_.size()) {
        return base::fail(too_large_text(limit_));
    }
    if (auto appended = memory_.append(piece); !appended) {
        return base::fail(platform::os_error_text(appended.error()));
    }
    return {};
}

base::Result<void> PackageBuffer::seal() {
    if (auto sealed = memory_.seal(); !sealed) {
        return base::fail(platform::os_error_text(sealed.error()));
    }
    return {};
}

}  // namespace ventarol::update
