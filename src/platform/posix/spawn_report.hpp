#pragma once

// What the POSIX launcher learns after it started a program through an intermediate child: the
// intermediate's wait status, and what the report pipe gave (4 bytes of errno when exec or the
// second fork failed, end of file once exec succeeded).

#include <sys/types.h>

#include "platform/files.hpp"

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

}  // namespace ventarol::platform::posix
