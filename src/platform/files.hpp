#pragma once

// Temporary folder, folder creation, exclusive file creation with full writes, file deletion.
// Failures carry the operating system's error code (errno on POSIX).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "platform/os_error.hpp"

namespace ventarol::platform {

// The user's temporary folder: $TMPDIR when set and not empty, else "/tmp".
std::filesystem::path temp_dir();

enum class DirCreation { created, already_exists };

// Creates the folder `path` with access for the user only (0700).
OsResult<DirCreation> create_dir(const std::filesystem::path& path);

// A file opened for writing.
class WritableFile {
  public:
    virtual ~WritableFile() = default;
    // Writes all of `bytes`: an interrupted write is repeated, a short one continues.
    virtual OsResult<void> write_all(std::span<const std::uint8_t> bytes) = 0;
    // Closes the file, reporting a failure of the last writes.
    virtual OsResult<void> close() = 0;
};

// Creates `path`, which must not exist yet, for writing, readable, writable and executable by
// the user only (0700) so a program written to it can be started.
OsResult<std::unique_ptr<WritableFile>> create_new_file(const std::filesystem::path& path);

OsResult<void> remove_file(const std::filesystem::path& path);

// Removes the empty folder `path`.
OsResult<void> remove_dir(const std::filesystem::path& path);

}  // namespace ventarol::platform
