/*
 * Reads the arguments as UTF-8 from the wide command line, ignoring argc and argv, and puts
 * standard output and error into binary mode.
 */
#include "platform/console.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <cstdio>
#include <memory>

#include "platform/windows/wide.hpp"

namespace ventarol::platform {

namespace {

// CommandLineToArgvW returns the array and its strings as one block, so a single LocalFree
// releases both.
struct LocalMemory {
    void operator()(LPWSTR* p) const { ::LocalFree(p); }
};

}  // namespace

std::vector<std::string> program_arguments(int /*argc*/, char** /*argv*/) {
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalMemory> wide(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    std::vector<std::string> arguments;
    // Index 0 is the program's name; a failed split leaves the list empty.
    for (int i = 1; wide && i < count; ++i) {
        arguments.push_back(to_utf8(wide.get()[i]));
    }
    return arguments;
}

void use_binary_standard_streams() {
    // Flushed first so that text already buffered is still written in the old mode.
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace ventarol::platform
