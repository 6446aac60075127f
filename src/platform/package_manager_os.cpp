/*
 * Puts the package manager's virtual interface on top of the platform layer. The operations shared
 * with the installer hand-off go to the member `installer_os_`, while sharing a package and
 * running a program to its end go to free functions of this namespace. Results are passed through
 * untouched, so a caller sees the very error code the callee returned.
 */
#include "platform/package_manager_os.hpp"

namespace ventarol::platform {

std::filesystem::path SystemPackageManagerOs::temp_dir() {
    return installer_os_.temp_dir();
}

std::uint64_t SystemPackageManagerOs::random_seed() {
    return installer_os_.random_seed();
}

OsResult<DirCreation> SystemPackageManagerOs::create_dir(const std::filesystem::path& path) {
    return installer_os_.create_dir(path);
}

OsResult<std::unique_ptr<WritableFile>> SystemPackageManagerOs::create_new_file(
    const std::filesystem::path& path) {
    return installer_os_.create_new_file(path);
}

OsResult<void> SystemPackageManagerOs::remove_file(const std::filesystem::path& path) {
    return installer_os_.remove_file(path);
}

std::optional<std::string> SystemPackageManagerOs::environment_variable(const std::string& name) {
    return installer_os_.environment_variable(name);
}

long SystemPackageManagerOs::launch(std::string_view verb, const std::filesystem::path& program,
                                    const std::string& parameters) {
    return installer_os_.launch(verb, program, parameters);
}

void SystemPackageManagerOs::exit_process(int code) {
    installer_os_.exit_process(code);
}

OsResult<void> SystemPackageManagerOs::share_for_reading(const std::filesystem::path& folder,
                                                         const std::filesystem::path& file) {
    // The `platform::` qualifier matters: inside this member the bare name would find the member
    // itself and recurse without end.
    return platform::share_for_reading(folder, file);
}

OsResult<void> SystemPackageManagerOs::remove_dir(const std::filesystem::path& path) {
    return installer_os_.remove_dir(path);
}

OsResult<ProgramEnd> SystemPackageManagerOs::run_and_wait(
    const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    // Qualified for the same reason as in `share_for_reading`: the bare name would call this
    // member again.
    return platform::run_and_wait(program, arguments);
}

}  // namespace ventarol::platform
