/*
 * Opens a file and its folder to other users by setting both modes outright. The file comes first:
 * if its mode cannot be changed, the folder's is left as it was, and a folder that was private
 * stays closed until the file is readable.
 */
#include "platform/file_sharing.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace ventarol::platform {

namespace {

constexpr mode_t kEnterOnlyForOthers = S_IRWXU | S_IXGRP | S_IXOTH;          // 0711
constexpr mode_t kReadableByOthers = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;  // 0644

OsResult<void> change_mode(const std::filesystem::path& path, mode_t mode) {
    if (::chmod(path.c_str(), mode) != 0) {
        return std::unexpected(errno);
    }
    return {};
}

}  // namespace

OsResult<void> share_for_reading(const std::filesystem::path& folder,
                                 const std::filesystem::path& file) {
    if (auto changed = change_mode(file, kReadableByOthers); !changed) {
        return changed;
    }
    return change_mode(folder, kEnterOnlyForOthers);
}

}  // namespace ventarol::platform
