#include "platform/process_wait.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/environment.hpp"

namespace ventarol::platform {

namespace {

struct FileActions {
    posix_spawn_file_actions_t actions{};
    FileActions() { ::posix_spawn_file_actions_init(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

OsResult<ProgramEnd> run_and_wait(const std::filesystem::path& program,
                                  const std::vector<std::string>& arguments) {
    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(program.native());
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    // The program must not wait for input from the user's terminal.
    FileActions files;
    if (const int error =
            ::posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0)) {
        return std::unexpected(error);
    }
    pid_t pid = 0;
    // posix_spawn reports a failed exec (missing program, no permission) as its own result.
    if (const int error = ::posix_spawn(&pid, program.c_str(), &files.actions, nullptr, argv.data(),
                                        environment_for_programs())) {
        return std::unexpected(error);
    }

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::unexpected(errno);
        }
    }
    if (WIFSIGNALED(status)) {
        return ProgramEnd{ProgramEnd::How::signalled, WTERMSIG(status)};
    }
    return ProgramEnd{ProgramEnd::How::exited, WEXITSTATUS(status)};
}

}  // namespace ventarol::platform
