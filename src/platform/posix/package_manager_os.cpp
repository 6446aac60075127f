/*
 * Carries out the package manager's operations on POSIX. Most calls go unchanged to
 * `installer_os_`, and running a program goes to the namespace's free function. Sharing a package
 * is done here, by setting the modes of the file and then of its folder, with errno as the error.
 */
#include "platform/package_manager_os.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace ventarol::platform {

namespace {

constexpr mode_t enter_only_for_others = S_IRWXU | S_IXGRP | S_IXOTH;         // 0711
constexpr mode_t readable_by_others = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;  // 0644

OsResult<void> change_mode(const std::filesystem::path& path, mode_t mode) {
    // chmod ignores the umask, so the file or folder gets exactly the bits in `mode`, replacing
    // those it had.
    if (::chmod(path.c_str(), mode) != 0) {
        return std::unexpected(errno);
    }
    return {};
}

}  // namespace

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
    // The file must exist already. It is changed first so that a private folder lets nobody in
    // before the file is readable, and a failure here returns with the folder's mode untouched.
    if (auto changed = change_mode(file, readable_by_others); !changed) {
        return changed;
    }
    // If this fails, the file keeps its new mode; nothing is rolled back.
    return change_mode(folder, enter_only_for_others);
}

OsResult<void> SystemPackageManagerOs::remove_dir(const std::filesystem::path& path) {
    return installer_os_.remove_dir(path);
}

OsResult<ProgramEnd> SystemPackageManagerOs::run_and_wait(
    const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    // Without the `platform::` qualifier the name would resolve to this member, which would then
    // call itself forever.
    return platform::run_and_wait(program, arguments);
}

}  // namespace ventarol::platform
