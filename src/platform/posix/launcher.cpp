/*
 * Starts programs detached from this process and translates the outcome into the launcher's codes.
 * `launch` resolves the program with `find_program`, splits the parameters and hands both to
 * `spawn_detached`, which forks twice: the grandchild runs the program, while the intermediate
 * process exits at once and is reaped. A close-on-exec pipe carries back the errno of a failed
 * fork or exec, and plain end of file otherwise. `judge_spawn` weighs that together with the
 * intermediate's exit status, and `launch_code_for` maps an errno to a code.
 */
#include "platform/launcher.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.hpp"
#include "platform/posix/spawn_report.hpp"
#include "platform/windows_arguments.hpp"

namespace ventarol::platform {

namespace {

constexpr std::string_view kOpenVerb = "open";
constexpr std::string_view kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

bool path_exists(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool is_executable_file(const std::string& path) {
    struct stat info {};
    // Folders commonly pass the X_OK test too, hence the check for a regular file.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// RAII for the two ends of the pipe that carries a failed exec's errno back.
class Pipe {
  public:
    static OsResult<Pipe> make() {
        std::array<int, 2> fds{};
        // O_CLOEXEC is what makes a successful exec visible: it closes the grandchild's write end,
        // and the reader gets end of file.
        if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
            return std::unexpected(errno);
        }
        return Pipe(fds[0], fds[1]);
    }
    // The source is left with -1 in both ends, so each descriptor is closed by one owner only.
    Pipe(Pipe&& other) noexcept
        : read_(std::exchange(other.read_, -1)), write_(std::exchange(other.write_, -1)) {}
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    Pipe& operator=(Pipe&&) = delete;
    ~Pipe() {
        close_write();
        if (read_ >= 0) {
            ::close(read_);
        }
    }

    int read_end() const { return read_; }
    int write_end() const { return write_; }
    void close_write() {
        // The parent closes this end early and the destructor calls here again; -1 makes the
        // second call do nothing.
        if (write_ >= 0) {
            ::close(std::exchange(write_, -1));
        }
    }

  private:
    Pipe(int r, int w) : read_(r), write_(w) {}
    int read_;
    int write_;
};

// Between fork and exec only async-signal-safe calls are made.
[[noreturn]] void report_and_exit(int fd, int error) {
    // An int is far below PIPE_BUF, so the pipe takes it in one piece and the reader never sees
    // half an errno.
    [[maybe_unused]] const ssize_t written = ::write(fd, &error, sizeof error);
    ::_exit(127);
}

// Runs in the grandchild: a new session, a clean signal state, no inherited descriptors.
[[noreturn]] void exec_program(const char* file, char* const argv[], int report_fd) {
    ::setsid();
    // The signal mask survives exec, and so does an ignored SIGPIPE. Without these resets the new
    // program would start with whatever the calling thread had blocked or ignored.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &default_action, nullptr);
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(file, argv, environment_for_programs());
    // Reached only when execve fails. The pipe is still usable because close_range merely marked
    // the descriptors close-on-exec instead of closing them.
    report_and_exit(report_fd, errno);
}

}  // namespace

namespace posix {

// A complete errno in the pipe settles the matter as a failure, whatever the wait status says. End
// of file counts as started only if the intermediate also exited with 0; everything else stays
// unconfirmed.
SpawnJudgement judge_spawn(const SpawnReport& report) {
    if (report.read_result == static_cast<ssize_t>(sizeof report.reported_error)) {
        return {SpawnOutcome::failed, report.reported_error};
    }
    // End of file alone proves little: an intermediate killed before its second fork closes the
    // pipe as well. `reaped` is tested first because the wait status means nothing if waitpid
    // failed.
    const bool intermediate_succeeded =
        report.reaped && WIFEXITED(report.wait_status) && WEXITSTATUS(report.wait_status) == 0;
    if (report.read_result == 0 && intermediate_succeeded) {
        return {SpawnOutcome::started};
    }
    return {SpawnOutcome::unconfirmed};
}

OsResult<std::string> find_program(const std::filesystem::path& program) {
    const std::string& name = program.native();
    if (name.empty()) {
        return std::unexpected(ENOENT);
    }
    // A name with a slash bypasses the search and is not checked here; a missing or unusable file
    // shows up when exec fails.
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path_variable = std::getenv("PATH");
    const std::string_view search =
        path_variable != nullptr ? std::string_view(path_variable) : kDefaultSearchPath;
    std::size_t start = 0;
    // The `<=` lets an empty last element count, and an empty element means the current folder.
    // For "/bin:" the first round ends at 4 and sets `start` to 5, which equals the size, so a
    // second round tries "./" plus the name. A PATH that is set but empty likewise searches only
    // the current folder.
    while (start <= search.size()) {
        std::size_t end = search.find(':', start);
        if (end == std::string_view::npos) {
            end = search.size();
        }
        const std::string_view folder = search.substr(start, end - start);
        std::string candidate = folder.empty() ? std::string(".") : std::string(folder);
        candidate += '/';
        candidate += name;
        if (is_executable_file(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    return std::unexpected(ENOENT);
}

SpawnJudgement spawn_detached(const std::string& file, const std::vector<std::string>& arguments) {
    // Built before the fork, since allocating memory in the child is not async-signal-safe. The
    // pointers borrow from `arguments`, whose first element becomes the program's argv[0]; `file`
    // alone decides what is executed.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    auto pipe = Pipe::make();
    if (!pipe) {
        return {SpawnOutcome::failed, pipe.error()};
    }
    const pid_t intermediate = ::fork();
    if (intermediate < 0) {
        return {SpawnOutcome::failed, errno};
    }
    if (intermediate == 0) {
        // The second fork makes the program a child of the intermediate, which exits at once. The
        // program is then adopted by another process, so this one never has to wait for it.
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            report_and_exit(pipe->write_end(), errno);
        }
        if (grandchild == 0) {
            exec_program(file.c_str(), argv.data(), pipe->write_end());
        }
        ::_exit(0);
    }
    // Must come before the read below: while this process holds a write end itself, the read would
    // never reach end of file.
    pipe->close_write();
    SpawnReport report;
    pid_t reaped;
    do {
        reaped = ::waitpid(intermediate, &report.wait_status, 0);
    } while (reaped < 0 && errno == EINTR);
    // waitpid can fail, for instance with ECHILD where SIGCHLD is ignored; the start then counts
    // as unconfirmed unless an errno arrives.
    report.reaped = reaped == intermediate;
    // The write end closes on exec (O_CLOEXEC) or when the grandchild exits after reporting.
    do {
        report.read_result =
            ::read(pipe->read_end(), &report.reported_error, sizeof report.reported_error);
    } while (report.read_result < 0 && errno == EINTR);
    return judge_spawn(report);
}

}  // namespace posix

// How a POSIX failure to start a program maps onto the launcher's codes:
//
//   errno                                 code  meaning
//   ENOENT, the program file is missing      2  file not found (its folder exists)
//   ENOENT, a folder of the path is missing  3  path not found
//   ENOENT, the program file exists         32  its interpreter or loader is missing ("DLL")
//   ENOTDIR, ENAMETOOLONG, ELOOP             3  path not found
//   EACCES, EPERM, EISDIR                    5  access denied
//   ENOMEM, E2BIG                            8  out of memory (for the command)
//   ENOEXEC, ELIBBAD                        11  bad format (not a program of this system)
//   ETXTBSY                                 26  sharing violation (file open for writing)
//   EAGAIN, EMFILE, ENFILE, anything else    0  the system is out of memory or resources
long launch_code_for(OsError error, const std::filesystem::path& program) {
    switch (error) {
        case ENOENT:
            if (path_exists(program)) {
                return launch_code::kDllNotFound;
            }
            // A bare name such as "tool" has no parent path, so a fruitless PATH search ends as
            // "file not found" rather than "path not found".
            if (!program.has_parent_path() || path_exists(program.parent_path())) {
                return launch_code::kFileNotFound;
            }
            return launch_code::kPathNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return launch_code::kPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return launch_code::kAccessDenied;
        case ENOMEM:
        case E2BIG:
            return launch_code::kOutOfMemory;
        case ENOEXEC:
        case ELIBBAD:
            return launch_code::kBadFormat;
        case ETXTBSY:
            return launch_code::kSharingViolation;
        default:
            return launch_code::kOutOfResources;
    }
}

long launch(std::string_view verb, const std::filesystem::path& program,
            const std::string& parameters) {
    // The comparison is exact, so "Open" is refused as well, before the program is even looked
    // for.
    if (verb != kOpenVerb) {
        return launch_code::kNoAssociation;
    }
    const auto file = posix::find_program(program);
    if (!file) {
        return launch_code_for(file.error(), program);
    }
    std::vector<std::string> arguments{*file};
    for (std::string& argument : split_windows_arguments(parameters)) {
        arguments.push_back(std::move(argument));
    }
    const posix::SpawnJudgement spawned = posix::spawn_detached(*file, arguments);
    switch (spawned.outcome) {
        case posix::SpawnOutcome::started:
            return launch_code::kStarted;
        case posix::SpawnOutcome::failed:
            // The resolved path is passed, not `program`: the ENOENT case looks at the file
            // system, where a bare name would be sought in the current folder instead of where
            // PATH led.
            return launch_code_for(spawned.error, *file);
        case posix::SpawnOutcome::unconfirmed:
            // With neither an errno nor a proper end of the intermediate, the caller is told
            // neither success nor failure.
            break;
    }
    return launch_code::kUnconfirmed;
}

std::string launch_error_message(long code) {
    switch (code) {
        case launch_code::kFileNotFound:
            return "The system cannot find the file specified.";
        case launch_code::kPathNotFound:
            return "The system cannot find the path specified.";
        case launch_code::kAccessDenied:
            return "Access is denied.";
        case launch_code::kOutOfMemory:
            return "Not enough memory resources are available to process this command.";
        case launch_code::kBadFormat:
            return "An attempt was made to load a program with an incorrect format.";
        // Codes without a text of their own, such as `kSharingViolation` and `kDllNotFound`, end
        // up here and are shown by number.
        default:
            return "Unknown launcher error " + std::to_string(code) + ".";
    }
}

}  // namespace ventarol::platform
