#include "platform/append_only_memory.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace ventarol::platform {

namespace {

std::size_t round_up_to_pages(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (std::max<std::size_t>(bytes, 1) + page - 1) / page * page;
}

}  // namespace

OsResult<AppendOnlyMemory> AppendOnlyMemory::make(std::size_t limit) {
    if (limit > SIZE_MAX / 2) {
        return std::unexpected(ENOMEM);
    }
    const int file = ::memfd_create("ventarol-package", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0) {
        return std::unexpected(errno);
    }
    // The whole range is mapped now, over a file that is still empty: reading past its end would
    // fault, but only bytes already written are read. A private read-only mapping shows the
    // file's own pages (nothing is ever written through it to be copied) and, unlike a shared
    // one, does not keep the write seal from being set.
    const std::size_t mapped = round_up_to_pages(limit);
    void* data = ::mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE, file, 0);
    if (data == MAP_FAILED) {
        const int error = errno;
        ::close(file);
        return std::unexpected(error);
    }
    AppendOnlyMemory memory;
    memory.data_ = static_cast<std::uint8_t*>(data);
    memory.mapped_ = mapped;
    memory.file_ = file;
    return memory;
}

AppendOnlyMemory::AppendOnlyMemory(AppendOnlyMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      size_(std::exchange(other.size_, 0)),
      file_(std::exchange(other.file_, -1)) {}

AppendOnlyMemory& AppendOnlyMemory::operator=(AppendOnlyMemory&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
        size_ = std::exchange(other.size_, 0);
        file_ = std::exchange(other.file_, -1);
    }
    return *this;
}

AppendOnlyMemory::~AppendOnlyMemory() {
    release();
}

void AppendOnlyMemory::release() noexcept {
    if (data_ != nullptr) {
        ::munmap(data_, mapped_);
    }
    if (file_ >= 0) {
        ::close(file_);
    }
    data_ = nullptr;
    mapped_ = 0;
    size_ = 0;
    file_ = -1;
}

OsResult<void> AppendOnlyMemory::append(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(file_, bytes.data() + done, bytes.size() - done,
                                         static_cast<off_t>(size_ + done));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            // What the failed append left beyond the old end is cut off again, if the system
            // lets it; the bytes there are never read either way.
            [[maybe_unused]] const int cut = ::ftruncate(file_, static_cast<off_t>(size_));
            return std::unexpected(error);
        }
        done += static_cast<std::size_t>(written);
    }
    size_ += done;
    return {};
}

OsResult<void> AppendOnlyMemory::seal() {
    if (file_ < 0) {
        return {};
    }
    if (::fcntl(file_, F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) !=
        0) {
        return std::unexpected(errno);
    }
    return {};
}

}  // namespace ventarol::platform
