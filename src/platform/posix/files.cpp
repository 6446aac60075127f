/*
 * Creates, writes, renames and removes files and folders through direct system calls, handing back
 * errno as the error. `create_new_file` returns a `PosixFile` that owns its descriptor: its
 * `close` reports an error, whereas the destructor silently closes what is still open. Creating
 * and renaming refuse an existing target within the system call itself, so no other process can
 * slip in between a check and the act.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace ventarol::platform {

namespace {

constexpr mode_t kOwnerOnly = S_IRWXU;                               // 0700
constexpr mode_t kDocument = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;  // 0644

// Makes `path` and the folders missing on the way to it, each for the user only.
OsResult<void> make_missing_folders(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), kOwnerOnly) == 0 || errno == EEXIST) {
        return {};
    }
    // Only ENOENT can be cured by making the parent first; the path tests stop the recursion where
    // nothing lies above. With only /x present, /x/a/b fails here, the call below makes /x/a, and
    // the second mkdir makes b.
    if (errno != ENOENT || !path.has_relative_path() || path.parent_path() == path) {
        return std::unexpected(errno);
    }
    if (auto parent = make_missing_folders(path.parent_path()); !parent) {
        return parent;
    }
    // EEXIST is accepted because another process may have made the folder meanwhile. It also
    // covers an entry that is not a folder, which `make_private_folder` sorts out with its stat.
    if (::mkdir(path.c_str(), kOwnerOnly) == 0 || errno == EEXIST) {
        return {};
    }
    return std::unexpected(errno);
}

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
            // A write may take fewer bytes than offered: if 4 of 10 are taken, the next round
            // offers the remaining 6.
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
        return {};
    }

    OsResult<void> close() override {
        // The descriptor is gone after close() whatever it reports, so it is never retried.
        const int fd = std::exchange(fd_, -1);
        // EINTR is not reported as a failure. `fd_` is already -1 here, so the destructor will not
        // close the same number again.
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
    // An existing entry of whatever kind is a normal result, not an error, and its mode is left
    // alone.
    if (errno == EEXIST) {
        return DirCreation::already_exists;
    }
    return std::unexpected(errno);
}

OsResult<void> make_private_folder(const std::filesystem::path& path) {
    if (auto made = make_missing_folders(path); !made) {
        return made;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::unexpected(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return std::unexpected(ENOTDIR);
    }
    // The mask 07777 includes the set-id and sticky bits, so 02700 is reset to 0700 just as 0755
    // is. A folder that already has exactly 0700 needs no chmod.
    if ((info.st_mode & 07777) != kOwnerOnly && ::chmod(path.c_str(), kOwnerOnly) != 0) {
        return std::unexpected(errno);
    }
    return {};
}

bool already_exists(OsError error) {
    return error == EEXIST;
}

// O_EXCL also refuses a symbolic link at `path`, even one that leads nowhere.
OsResult<std::unique_ptr<WritableFile>> create_new_file(const std::filesystem::path& path,
                                                        NewFile kind) {
    // The umask can still take bits away: 0644 under a umask of 077 becomes 0600.
    const mode_t mode = kind == NewFile::private_program ? kOwnerOnly : kDocument;
    int fd;
    do {
        fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return std::unexpected(errno);
    }
    return std::make_unique<PosixFile>(fd);
}

OsResult<void> rename_without_replacing(const std::filesystem::path& from,
                                        const std::filesystem::path& to) {
    // With RENAME_NOREPLACE an existing `to` makes the call fail with EEXIST, which
    // `already_exists` recognises.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        return std::unexpected(errno);
    }
    return {};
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
