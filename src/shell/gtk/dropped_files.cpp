/*
 * Turns the addresses of a drop into file contents held in memory, under one byte budget shared by
 * the whole drop. Each address is first resolved to a local path, then opened, checked and read in
 * blocks, and the bytes taken shrink the room left for the next file. A file that fails is passed
 * over without ending the loop; only one that is too big leaves a mark in the result.
 */
#include "shell/gtk/dropped_files.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string_view>

#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kLocalHost = "localhost";

// Closes the descriptor on every return path of read_file; a copy would close the same number
// twice, so copying is deleted.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// The local path `uri` names, if it names one.
std::optional<std::string> local_path(const std::string& uri) {
    char* host = nullptr;
    const GCharPtr path{g_filename_from_uri(uri.c_str(), &host, nullptr)};
    const GCharPtr owned_host{host};
    if (!path || (host != nullptr && std::string_view{host} != kLocalHost)) {
        return std::nullopt;
    }
    return std::string{path.get()};
}

std::string mime_type(const std::string& path, const std::string& bytes) {
    const GCharPtr content_type{g_content_type_guess(
        path.c_str(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr)};
    const GCharPtr mime{content_type ? g_content_type_get_mime_type(content_type.get()) : nullptr};
    return mime ? mime.get() : "";
}

enum class Read { done, skipped, too_large };

// Reads the regular file at `path` into `file` when it has at most `room` bytes. Opened without
// waiting, so that a pipe the drop names cannot hold the window; its kind is judged on what was
// opened, not on the name.
Read read_file(const std::string& path, std::size_t room, PageFile& file) {
    const FileDescriptor fd{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return Read::skipped;
    }
    // A file of exactly `room` bytes still passes. Checking first also bounds the reserve below.
    if (static_cast<std::size_t>(info.st_size) > room) {
        return Read::too_large;
    }
    // The file may grow while it is read: never past the room left.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::array<char, 65536> buffer{};
    for (;;) {
        const auto got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Read::skipped;
        }
        if (got == 0) {
            break;
        }
        // Checked before appending, so a finished file never exceeds `room`, which the caller's
        // subtraction relies on.
        if (bytes.size() + static_cast<std::size_t>(got) > room) {
            return Read::too_large;
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    const GCharPtr name{g_filename_display_basename(path.c_str())};
    file.name = name.get();
    file.type = mime_type(path, bytes);
    // Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345.
    file.modified_ms = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 +
                       static_cast<std::int64_t>(info.st_mtim.tv_nsec / 1000000);
    // Moved last, since mime_type above still reads the bytes.
    file.bytes = std::move(bytes);
    return Read::done;
}

}  // namespace

bool is_local_file_uri(const std::string& uri) {
    return local_path(uri).has_value();
}

DroppedFiles read_dropped_files(const std::vector<std::string>& uris, std::size_t limit) {
    DroppedFiles dropped;
    std::size_t used = 0;
    for (const auto& uri : uris) {
        const auto path = local_path(uri);
        if (!path) {
            continue;
        }
        PageFile file;
        // Cannot wrap below zero: `used` grows only by sizes that fitted this room.
        switch (read_file(*path, limit - used, file)) {
            case Read::done:
                used += file.bytes.size();
                dropped.files.push_back(std::move(file));
                break;
            case Read::too_large:
                // The loop goes on: with limit 10, sizes 6, 5 and 4 keep the first and third.
                dropped.too_large = true;
                break;
            case Read::skipped:
                break;
        }
    }
    return dropped;
}

}  // namespace ventarol::shell::gtk
