#pragma once

// Running a program and waiting for it to end: the program is started directly (no shell, no
// search in PATH), with the arguments as a list and standard input from the null device.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/os_error.hpp"

namespace ventarol::platform {

// How a waited-for program ended: its exit status, or the signal that ended it.
struct ProgramEnd {
    enum class How { exited, signalled };
    How how = How::exited;
    int value = 0;

    bool succeeded() const { return how == How::exited && value == 0; }
    friend bool operator==(const ProgramEnd&, const ProgramEnd&) = default;
};

// A started program, waited for once: by wait(), or else when this goes (so that none is left
// behind unwaited for).
class StartedProgram {
  public:
    virtual ~StartedProgram() = default;
    // Waits for the program to end and tells how it did; asked once.
    virtual OsResult<ProgramEnd> wait() = 0;
};

// Where a started program's standard output and error go.
enum class ProgramOutput { inherited, discarded };

// Starts `program` (an absolute path) with `arguments` (without the program itself); fails with
// the system's error when it could not be started.
OsResult<std::unique_ptr<StartedProgram>> start_program(
    const std::filesystem::path& program, const std::vector<std::string>& arguments,
    ProgramOutput output = ProgramOutput::inherited);

// Starts `program` as start_program does, waits for it and returns how it ended.
OsResult<ProgramEnd> run_and_wait(const std::filesystem::path& program,
                                  const std::vector<std::string>& arguments);

}  // namespace ventarol::platform
