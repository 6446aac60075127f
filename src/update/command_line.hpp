#pragma once

// The installer's command line: the argument lists for a setup program and for a Windows
// Installer package, the two quoting rules for the program's own arguments, and the join.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "update/config.hpp"

namespace ventarol::update {

// Quotes a program argument for the setup program: an argument that is empty or holds a space,
// a TAB or "/" is enclosed in double quotes; each double quote gets a backslash, with the
// backslashes right before it doubled; an enclosed argument's trailing backslashes are doubled.
std::string quote_for_setup_program(std::string_view argument);

// Quotes a program argument for LAUNCHAPPARGS of the Windows Installer: unchanged without spaces
// and double quotes; empty as four double quotes; otherwise each double quote becomes four and
// the argument (for "-key=value", only the value) is enclosed in two double quotes on each side.
std::string quote_for_windows_installer(std::string_view argument);

struct CommandLineInputs {
    InstallMode install_mode = InstallMode::passive;
    bool restart_after_install = true;
    const std::vector<std::string>& program_args;    // without the program path
    const std::vector<std::string>& installer_args;  // from the settings, passed unchanged
};

std::vector<std::string> setup_program_arguments(const CommandLineInputs& inputs);

std::vector<std::string> windows_installer_arguments(const CommandLineInputs& inputs,
                                                     const std::filesystem::path& package_file);

// The arguments joined by single spaces.
std::string join_arguments(const std::vector<std::string>& arguments);

}  // namespace ventarol::update
