#include "platform/file_sharing.hpp"

namespace ventarol::platform {

// A file in the user's temporary folder is readable by the user's own programs and, through the
// folder's inherited access list, by SYSTEM and the administrators an elevated installer runs
// as: there is nothing to widen.
OsResult<void> share_for_reading(const std::filesystem::path& /*folder*/,
                                 const std::filesystem::path& /*file*/) {
    return {};
}

}  // namespace ventarol::platform
