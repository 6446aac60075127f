/*
 * Forwards each operating-system operation to the platform function of the same name and passes
 * its result or error on unchanged. The template bodies live here, not in the header, so other
 * source files link against the explicit instantiations at the end.
 */
#include "update/installer_os.hpp"

#include "platform/environment.hpp"
#include "platform/launcher.hpp"
#include "platform/process_exit.hpp"
#include "platform/random.hpp"
#include "update/package_manager_os.hpp"

namespace ventarol::update {

template <class Interface>
std::filesystem::path SystemInstallerOperations<Interface>::temp_dir() {
    return platform::temp_dir();
}

template <class Interface>
std::uint64_t SystemInstallerOperations<Interface>::random_seed() {
    return platform::random_seed();
}

template <class Interface>
platform::OsResult<platform::DirCreation> SystemInstallerOperations<Interface>::create_dir(
    const std::filesystem::path& path) {
    return platform::create_dir(path);
}

template <class Interface>
platform::OsResult<std::unique_ptr<platform::WritableFile>>
SystemInstallerOperations<Interface>::create_new_file(const std::filesystem::path& path) {
    // The caller owns the open file; write_installer_file releases it before deleting a partly
    // written one.
    return platform::create_new_file(path);
}

template <class Interface>
platform::OsResult<void> SystemInstallerOperations<Interface>::remove_file(
    const std::filesystem::path& path) {
    return platform::remove_file(path);
}

template <class Interface>
platform::OsResult<void> SystemInstallerOperations<Interface>::remove_dir(
    const std::filesystem::path& path) {
    return platform::remove_dir(path);
}

template <class Interface>
std::optional<std::string> SystemInstallerOperations<Interface>::environment_variable(
    const std::string& name) {
    return platform::environment_variable(name);
}

template <class Interface>
long SystemInstallerOperations<Interface>::launch(std::string_view verb,
                                                  const std::filesystem::path& program,
                                                  const std::string& parameters) {
    // hand_off compares this code with 32: 33 ends the process, while 32 becomes an error and the
    // installer file is deleted.
    return platform::launch(verb, program, parameters);
}

template <class Interface>
void SystemInstallerOperations<Interface>::exit_process(int code) {
    // The header declares this method [[noreturn]], so coming back from this call would be
    // undefined behaviour.
    platform::exit_process(code);
}

// The two interfaces with system classes.
template class SystemInstallerOperations<InstallerOs>;
// A further interface needs its own instantiation here, or its system class will not link.
template class SystemInstallerOperations<PackageManagerOs>;

}  // namespace ventarol::update
