#pragma once

// Splitting of a Windows parameter text into arguments, by the rules the Windows shell's own
// splitter applies to everything after the program name.

#include <string>
#include <string_view>
#include <vector>

namespace ventarol::platform {

std::vector<std::string> split_windows_arguments(std::string_view text);

}  // namespace ventarol::platform
