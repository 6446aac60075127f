/*
 * Forwards an installer's system operations to the platform's free functions, adding no state or
 * checks, so results and errors reach the caller unchanged. The `platform::` qualifier matters in
 * each body: without it the name would find the member function itself first, not the free
 * function.
 */
#include "platform/installer_os.hpp"

#include "platform/environment.hpp"
#include "platform/launcher.hpp"
#include "platform/process_exit.hpp"
#include "platform/random.hpp"

namespace ventarol::platform {

std::filesystem::path SystemInstallerOs::temp_dir() {
    return platform::temp_dir();
}

std::uint64_t SystemInstallerOs::random_seed() {
    return platform::random_seed();
}

OsResult<DirCreation> SystemInstallerOs::create_dir(const std::filesystem::path& path) {
    return platform::create_dir(path);
}

OsResult<std::unique_ptr<WritableFile>> SystemInstallerOs::create_new_file(
    const std::filesystem::path& path) {
    // Leaves the kind at its default, private_program, so the file can be started by its user.
    return platform::create_new_file(path);
}

OsResult<void> SystemInstallerOs::remove_file(const std::filesystem::path& path) {
    return platform::remove_file(path);
}

OsResult<void> SystemInstallerOs::remove_dir(const std::filesystem::path& path) {
    return platform::remove_dir(path);
}

std::optional<std::string> SystemInstallerOs::environment_variable(const std::string& name) {
    return platform::environment_variable(name);
}

long SystemInstallerOs::launch(std::string_view verb, const std::filesystem::path& program,
                               const std::string& parameters) {
    // Success is a value above 32, not zero.
    return platform::launch(verb, program, parameters);
}

void SystemInstallerOs::exit_process(int code) {
    platform::exit_process(code);
}

}  // namespace ventarol::platform
