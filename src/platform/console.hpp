#pragma once

// What a command-line program receives and writes: its arguments as UTF-8 text, and standard
// streams that carry bytes unchanged, so that a tool's output is the same on every system.

#include <string>
#include <vector>

namespace ventarol::platform {

// The arguments after the program's name, as UTF-8. On POSIX they are `argv` as given; on
// Windows they are read from the wide command line, since `argv` holds the ANSI code page.
std::vector<std::string> program_arguments(int argc, char** argv);

// Standard output and standard error write line feeds as line feeds (Windows' C runtime would
// otherwise write CR LF in their default text mode).
void use_binary_standard_streams();

}  // namespace ventarol::platform
