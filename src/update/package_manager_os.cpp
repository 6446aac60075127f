/*
 * Forwards both operations unchanged to the platform functions of the same names, results
 * included, so callers can work against the PackageManagerOs interface with another implementation
 * in its place.
 */
#include "update/package_manager_os.hpp"

#include "platform/file_sharing.hpp"

namespace ventarol::update {

platform::OsResult<void> SystemPackageManagerOs::share_for_reading(
    const std::filesystem::path& folder, const std::filesystem::path& file) {
    return platform::share_for_reading(folder, file);
}

platform::OsResult<platform::ProgramEnd> SystemPackageManagerOs::run_and_wait(
    const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    return platform::run_and_wait(program, arguments);
}

}  // namespace ventarol::update
