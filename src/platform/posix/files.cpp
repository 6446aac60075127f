#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace ventarol::platform {

namespace {

constexpr mode_t kOwnerOnly = S_IRWXU;  // 0700

class PosixFile final : public WritableFile {
  public:
    explicit PosixFile(int fd) : fd_(fd) {}
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;
    ~PosixFile() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    OsResult<void> write_all(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return std::unexpected(errno);
            }
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
        return {};
    }

    OsResult<void> close() override {
        // The descriptor is gone after close() whatever it reports, so it is never retried.
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 && errno != EINTR) {
            return std::unexpected(errno);
        }
        return {};
    }

  private:
    int fd_;
};

}  // namespace

std::filesystem::path temp_dir() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && *tmpdir != '\0') {
        return tmpdir;
    }
    return "/tmp";
}

OsResult<DirCreation> create_dir(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), kOwnerOnly) == 0) {
        return DirCreation::created;
    }
    if (errno == EEXIST) {
        return DirCreation::already_exists;
    }
    return std::unexpected(errno);
}

OsResult<std::unique_ptr<WritableFile>> create_new_file(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, kOwnerOnly);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return std::unexpected(errno);
    }
    return std::make_unique<PosixFile>(fd);
}

OsResult<void> remove_file(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0) {
        return std::unexpected(errno);
    }
    return {};
}

OsResult<void> remove_dir(const std::filesystem::path& path) {
    if (::rmdir(path.c_str()) != 0) {
        return std::unexpected(errno);
    }
    return {};
}

}  // namespace ventarol::platform
