/*
 * Builds the argument list that starts an installer, either a setup program or a Windows Installer
 * package, from the install mode, the restart flag and two argument lists. Only the program's own
 * arguments are quoted, each by the rule of its installer; the settings' installer arguments go in
 * as they stand. A setup program gets the program arguments as separate elements, a package gets
 * them joined inside one property. Elements are command-line text that already carries its quotes,
 * so quoting them again would change their meaning.
 */
#include "update/command_line.hpp"

#include "platform/windows_arguments.hpp"

namespace ventarol::update {

namespace {

constexpr std::string_view kUpdateSwitch = "/UPDATE";
constexpr std::string_view kRestartSwitch = "/R";
constexpr std::string_view kArgumentsSwitch = "/ARGS";

constexpr std::string_view kInstallSwitch = "/i";
constexpr std::string_view kPromptRestartSwitch = "/promptrestart";
constexpr std::string_view kAutoLaunchProperty = "AUTOLAUNCHAPP=True";
constexpr std::string_view kLaunchArgumentsProperty = "LAUNCHAPPARGS=";

std::string_view setup_program_switch(InstallMode mode) {
    switch (mode) {
        case InstallMode::basic_ui:
            return "";
        case InstallMode::quiet:
            return "/S";
        case InstallMode::passive:
            return "/P";
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

std::string_view windows_installer_switch(InstallMode mode) {
    switch (mode) {
        case InstallMode::basic_ui:
            return "/qb+";
        case InstallMode::quiet:
            return "/quiet";
        case InstallMode::passive:
            return "/passive";
    }
    return "";
}

}  // namespace

std::string quote_for_setup_program(std::string_view argument) {
    // The slash counts because a bare "/R" among the program arguments would look just like the
    // restart switch.
    const bool enclose = argument.empty() || argument.find_first_of(" \t/") != argument.npos;
    return platform::escape_windows_argument(argument, enclose);
}

std::string quote_for_windows_installer(std::string_view argument) {
    if (argument.empty()) {
        // Inside the quoted property value two double quotes stand for one, so these four arrive
        // as an empty quoted argument.
        return R"("""")";
    }
    if (argument.find_first_of(" \"") == argument.npos) {
        return std::string(argument);
    }
    std::string escaped;
    for (const char c : argument) {
        if (c == '"') {
            escaped += R"("""")";
        } else {
            escaped += c;
        }
    }
    // Stays 0, enclosing the whole argument, unless it starts with "-" and has a "=". The first
    // "=" is sought in the escaped text, so the index fits the cut below: -name=a b becomes
    // -name=""a b"".
    std::size_t enclosed_from = 0;
    if (escaped.starts_with('-')) {
        if (const std::size_t equals = escaped.find('='); equals != escaped.npos) {
            enclosed_from = equals + 1;
        }
    }
    return escaped.substr(0, enclosed_from) + R"("")" + escaped.substr(enclosed_from) + R"("")";
}

std::vector<std::string> setup_program_arguments(const CommandLineInputs& inputs) {
    std::vector<std::string> arguments;
    // basic_ui has no switch here, and skipping it keeps an empty element out of the list.
    if (const std::string_view mode = setup_program_switch(inputs.install_mode); !mode.empty()) {
        arguments.emplace_back(mode);
    }
    arguments.emplace_back(kUpdateSwitch);
    if (inputs.restart_after_install) {
        if (inputs.install_mode != InstallMode::basic_ui) {
            arguments.emplace_back(kRestartSwitch);
        }
        arguments.emplace_back(kArgumentsSwitch);
        for (const std::string& argument : inputs.program_args) {
            arguments.push_back(quote_for_setup_program(argument));
        }
    }
    arguments.insert(arguments.end(), inputs.installer_args.begin(), inputs.installer_args.end());
    return arguments;
}

std::vector<std::string> windows_installer_arguments(const CommandLineInputs& inputs,
                                                     const std::filesystem::path& package_file) {
    std::vector<std::string> arguments;
    arguments.emplace_back(kInstallSwitch);
    // The quotes keep a path with spaces in one piece once the list is joined.
    arguments.push_back('"' + package_file.string() + '"');
    arguments.emplace_back(windows_installer_switch(inputs.install_mode));
    arguments.emplace_back(kPromptRestartSwitch);
    arguments.insert(arguments.end(), inputs.installer_args.begin(), inputs.installer_args.end());
    if (inputs.restart_after_install) {
        arguments.emplace_back(kAutoLaunchProperty);
        std::vector<std::string> quoted;
        for (const std::string& argument : inputs.program_args) {
            quoted.push_back(quote_for_windows_installer(argument));
        }
        // For the arguments "a b" and "c" this gives LAUNCHAPPARGS="""a b"" c", where the
        // outermost pair belongs to the property.
        arguments.push_back(std::string(kLaunchArgumentsProperty) + '"' + join_arguments(quoted) +
                            '"');
    }
    return arguments;
}

std::string join_arguments(const std::vector<std::string>& arguments) {
    std::string joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) {
            joined += ' ';
        }
        joined += arguments[i];
    }
    return joined;
}

}  // namespace ventarol::update
