#pragma once

// Temporary folder, folder creation, exclusive file creation with full writes, renames that
// never replace a file, file deletion. Failures carry the operating system's error code (errno
// on POSIX).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "platform/os_error.hpp"

namespace ventarol::platform {

// The user's temporary folder: $TMPDIR when set and not empty, else "/tmp".
std::filesystem::path temp_dir();

enum class DirCreation { created, already_exists };

// Creates the folder `path` with access for the user only (0700).
OsResult<DirCreation> create_dir(const std::filesystem::path& path);

// Makes `path` a folder for the user only: missing folders on the way are made for the user
// only too, and an existing folder loses what others were allowed (0700 on POSIX; on Windows a
// folder takes its parent's access rules).
OsResult<void> make_private_folder(const std::filesystem::path& path);

// Whether `error` says that a file or folder of that name is already there.
bool already_exists(OsError error);

// How a fresh private folder's name is drawn and the folder made; the system's by default. A
// caller that must be tested against a double of its own operations passes them here.
struct FolderMaking {
    std::function<std::uint64_t()> random_seed;
    std::function<OsResult<DirCreation>(const std::filesystem::path&)> create_dir;
};

// Why no private folder was made: `path` is the folder the system refused, with its error, or,
// when `names_exhausted`, the last of kFolderTries names, all of which were taken.
struct FolderFailure {
    OsError error = 0;
    std::filesystem::path path;
    bool names_exhausted = false;
};

inline constexpr std::size_t kFolderTries = 65536;

// A fresh folder "<prefix>XXXXXX" in `parent`, for the user only (0700), the six characters
// drawn at random from letters and digits. A name that is taken is drawn again; when three in a
// row were taken another process may draw the same names (a seed it could predict), so the
// fourth draw comes from a fresh seed. After kFolderTries taken names the parent is in no state
// to use.
std::expected<std::filesystem::path, FolderFailure> create_private_folder(
    const std::filesystem::path& parent, std::string_view prefix, const FolderMaking& making);
std::expected<std::filesystem::path, FolderFailure> create_private_folder(
    const std::filesystem::path& parent, std::string_view prefix);

// A file opened for writing.
class WritableFile {
  public:
    virtual ~WritableFile() = default;
    // Writes all of `bytes`: an interrupted write is repeated, a short one continues.
    virtual OsResult<void> write_all(std::span<const std::uint8_t> bytes) = 0;
    // Closes the file, reporting a failure of the last writes.
    virtual OsResult<void> close() = 0;
};

// Who may use a file made by create_new_file. On Windows a file takes its folder's access rules.
enum class NewFile {
    // Read, written and started by the user only (0700): a program written to be run.
    private_program,
    // Readable by others as the user's documents are (0644, less what the umask takes).
    document,
};

// Creates `path`, which must not exist yet, for writing; an existing file of that name, or a
// link, is never opened: the call fails with an error that already_exists() recognises.
OsResult<std::unique_ptr<WritableFile>> create_new_file(const std::filesystem::path& path,
                                                        NewFile kind = NewFile::private_program);

// Renames the file `from` to `to` in one step unless `to` exists, which it never replaces (the
// error then satisfies already_exists()).
OsResult<void> rename_without_replacing(const std::filesystem::path& from,
                                        const std::filesystem::path& to);

// The first of `candidate(0)`, `candidate(1)`, ... that `claim` makes its own: a candidate that
// is taken (`claim` fails with an error that already_exists() recognises, including one that
// appeared a moment ago) moves on to the next; any other failure ends the search. After `tries`
// taken candidates it fails with the last one's error.
OsResult<std::filesystem::path> claim_free_name(
    const std::function<std::filesystem::path(unsigned)>& candidate,
    const std::function<OsResult<void>(const std::filesystem::path&)>& claim, unsigned tries);

OsResult<void> remove_file(const std::filesystem::path& path);

// Removes the empty folder `path`.
OsResult<void> remove_dir(const std::filesystem::path& path);

}  // namespace ventarol::platform
