/*
 * Builds an argument vector that borrows the caller's strings and hands it to execve together with
 * the environment for programs.
 */
#include "platform/replace_process.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/environment.hpp"

namespace ventarol::platform {

OsError replace_process_with(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));  // execve does not change them
    }
    argv.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), environment_for_programs());
    // Reached only when execve failed, since a successful call does not return.
    return errno;
}

}  // namespace ventarol::platform
