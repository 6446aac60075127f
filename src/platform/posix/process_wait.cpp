/*
 * Starts a program with posix_spawn and turns its wait status into a ProgramEnd. start_program
 * builds the argument vector and the file actions that redirect the child's standard streams, then
 * hands the new pid to a PosixProgram, which takes on the duty to reap it. The pid is set to 0
 * once it has been waited for, so the destructor reaps only a child that wait() has not.
 * run_and_wait chains the two steps.
 */
#include "platform/process_wait.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/environment.hpp"

namespace ventarol::platform {

namespace {

constexpr char kNullDevice[] = "/dev/null";

struct FileActions {
    posix_spawn_file_actions_t actions{};
    FileActions() { ::posix_spawn_file_actions_init(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions); }
};

class PosixProgram final : public StartedProgram {
  public:
    explicit PosixProgram(pid_t pid) : pid_(pid) {}
    PosixProgram(const PosixProgram&) = delete;
    PosixProgram& operator=(const PosixProgram&) = delete;
    ~PosixProgram() override {
        if (pid_ > 0) {
            (void)wait();
        }
    }

    OsResult<ProgramEnd> wait() override {
        int status = 0;
        // A signal handler can interrupt waitpid while the child still runs, so EINTR repeats the
        // call and other errors end it.
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) {
                // Cleared on failure too, or the destructor would wait on this pid again.
                pid_ = 0;
                return std::unexpected(errno);
            }
        }
        pid_ = 0;
        if (WIFSIGNALED(status)) {
            return ProgramEnd{ProgramEnd::How::signalled, WTERMSIG(status)};
        }
        return ProgramEnd{ProgramEnd::How::exited, WEXITSTATUS(status)};
    }

  private:
    pid_t pid_;
};

}  // namespace

OsResult<std::unique_ptr<StartedProgram>> start_program(const std::filesystem::path& program,
                                                        const std::vector<std::string>& arguments,
                                                        ProgramOutput output) {
    // argv will point into these strings, so the vector is filled completely first; a later
    // reallocation could move the characters of short strings.
    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(program.native());
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts) {
        argv.push_back(text.data());
    }
    // The null pointer marks the end of the list for posix_spawn, which is given no count.
    argv.push_back(nullptr);

    // The program must not wait for input from the user's terminal.
    FileActions files;
    if (const int error =
            ::posix_spawn_file_actions_addopen(&files.actions, 0, kNullDevice, O_RDONLY, 0)) {
        return std::unexpected(error);
    }
    if (output == ProgramOutput::discarded) {
        // Standard output and error; when they are inherited no action is added and the child
        // keeps this process's own.
        for (const int fd : {1, 2}) {
            if (const int error = ::posix_spawn_file_actions_addopen(&files.actions, fd,
                                                                     kNullDevice, O_WRONLY, 0)) {
                return std::unexpected(error);
            }
        }
    }
    pid_t pid = 0;
    // posix_spawn reports a failed exec (missing program, no permission) as its own result.
    if (const int error = ::posix_spawn(&pid, program.c_str(), &files.actions, nullptr, argv.data(),
                                        environment_for_programs())) {
        return std::unexpected(error);
    }
    return std::make_unique<PosixProgram>(pid);
}

OsResult<ProgramEnd> run_and_wait(const std::filesystem::path& program,
                                  const std::vector<std::string>& arguments) {
    auto started = start_program(program, arguments);
    if (!started) {
        return std::unexpected(started.error());
    }
    return (*started)->wait();
}

}  // namespace ventarol::platform
