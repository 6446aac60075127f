#pragma once

// Starting a program detached on POSIX, shared by the launcher and the opening of outside
// addresses, and what the starter learns after it started a program through an intermediate
// child: the intermediate's wait status, and what the report pipe gave (4 bytes of errno when
// exec or the second fork failed, end of file once exec succeeded).

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os_error.hpp"

namespace ventarol::platform::posix {

struct SpawnReport {
    bool reaped = false;  // waitpid returned the intermediate child's status
    int wait_status = 0;
    ssize_t read_result = 0;  // of the one read of sizeof(int) bytes: bytes, 0 at EOF, -1 error
    int reported_error = 0;   // the bytes read, when read_result == sizeof(int)
};

enum class SpawnOutcome { started, failed, unconfirmed };

struct SpawnJudgement {
    SpawnOutcome outcome;
    OsError error = 0;  // for failed
};

// Started only when the pipe reached its end without a report and the intermediate child was
// reaped having exited with status 0. A full report is the failure it names. Anything else (a
// short or failed read, an intermediate child that failed or was killed, or that could not be
// reaped) leaves the start unconfirmed.
SpawnJudgement judge_spawn(const SpawnReport& report);

// A program named without a folder is looked up in PATH, as the shell would; a name with a
// folder is taken as it is. Fails with ENOENT when there is none.
OsResult<std::string> find_program(const std::filesystem::path& program);

// Starts the program file `file` with `arguments` (its own name first) in a grandchild, so that
// nothing has to wait for it and no zombie is left: the intermediate child exits at once and is
// reaped here; the grandchild, in a session of its own, belongs to init. Returns once the
// program has been started or has failed to start.
SpawnJudgement spawn_detached(const std::string& file, const std::vector<std::string>& arguments);

}  // namespace ventarol::platform::posix
