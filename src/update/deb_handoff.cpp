#include "update/deb_handoff.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/os_error.hpp"
#include "update/installer.hpp"

namespace ventarol::update {

namespace {

// Fixed paths: the program never looks either up in PATH.
constexpr std::string_view kPrivilegePrompt = "/usr/bin/pkexec";
constexpr std::string_view kPackageManager = "/usr/bin/apt-get";

// pkexec's own exit statuses; any other is the package manager's.
constexpr int kPromptDismissedStatus = 126;
constexpr int kNotAuthorizedStatus = 127;

constexpr std::string_view kPromptNotStartedText = "the privilege prompt could not be started: ";
constexpr std::string_view kPromptDismissedText =
    "the installation was cancelled at the privilege prompt (pkexec exit status 126)";
constexpr std::string_view kNotAuthorizedText =
    "the installation was not authorized (pkexec exit status 127)";
constexpr std::string_view kInstallFailedPrefix =
    "the package installation failed (apt-get exit status ";
constexpr std::string_view kInstallSignalledPrefix =
    "the package installation was ended by signal ";
constexpr std::string_view kRemovalFailedPrefix = "; the package file was not removed: ";

constexpr std::string_view kArSignature = "!<arch>\n";
constexpr std::string_view kFirstMember = "debian-binary";
constexpr std::size_t kMemberNameSize = 16;

// Package and folder names as the other hand-off's: "Ventarol-1.0.4-updater-XXXXXX".
constexpr std::string_view kFolderInfix = "-updater-";
constexpr std::string_view kPackageExtension = ".deb";

std::string path_error_text(platform::OsError code, const std::filesystem::path& path) {
    return platform::os_error_text(code) + " at path \"" + path.string() + "\"";
}

std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// apt-get installs the one file named, answering its question itself, and gives up rather than
// remove any installed package; it moves to an older version only where the settings allow it.
std::vector<std::string> install_arguments(const std::filesystem::path& file,
                                           const UpdaterConfig& config) {
    std::vector<std::string> arguments{std::string(kPackageManager), "install", "--yes",
                                       "--no-remove"};
    if (config.allow_downgrades) {
        arguments.emplace_back("--allow-downgrades");
    }
    arguments.push_back(file.string());
    return arguments;
}

std::string installation_error(const platform::ProgramEnd& end) {
    if (end.how == platform::ProgramEnd::How::signalled) {
        return std::string(kInstallSignalledPrefix) + std::to_string(end.value);
    }
    switch (end.value) {
        case kPromptDismissedStatus:
            return std::string(kPromptDismissedText);
        case kNotAuthorizedStatus:
            return std::string(kNotAuthorizedText);
        default:
            return std::string(kInstallFailedPrefix) + std::to_string(end.value) + ")";
    }
}

// Removes the package file and its folder; the first failure's text, if any.
std::string remove_package(PackageManagerOs& os, const std::filesystem::path& folder,
                           const std::filesystem::path& file) {
    if (auto removed = os.remove_file(file); !removed) {
        return path_error_text(removed.error(), file);
    }
    if (auto removed = os.remove_dir(folder); !removed) {
        return path_error_text(removed.error(), folder);
    }
    return {};
}

base::Error with_removal(std::string text, const std::string& removal_error) {
    if (!removal_error.empty()) {
        text += std::string(kRemovalFailedPrefix) + removal_error;
    }
    return base::Error(std::move(text));
}

}  // namespace

bool is_deb_package(std::span<const std::uint8_t> package) {
    if (package.size() < kArSignature.size() + kMemberNameSize) {
        return false;
    }
    const std::string_view bytes = as_text(package);
    if (!bytes.starts_with(kArSignature)) {
        return false;
    }
    // The name field is padded with spaces; GNU ar ends names with "/".
    std::string_view name = bytes.substr(kArSignature.size(), kMemberNameSize);
    if (!name.starts_with(kFirstMember)) {
        return false;
    }
    name.remove_prefix(kFirstMember.size());
    if (name.starts_with('/')) {
        name.remove_prefix(1);
    }
    return std::ranges::all_of(name, [](char c) { return c == ' '; });
}

base::Result<void> install_deb(std::span<const std::uint8_t> package, const AvailableUpdate& update,
                               PackageManagerOs& os) {
    // The package in a new folder of its own, which the package manager may enter and read.
    const InstallerSettings& installer = update.installer;
    const std::string stem = installer.app_name + "-" + update.version;
    VENTAROL_TRY(folder, create_updater_folder(os, stem + std::string(kFolderInfix)));
    // apt-get takes an argument for a file only when it names a folder; the temporary folder
    // may be given relative to the working folder.
    std::error_code no_working_folder;
    std::filesystem::path file = *folder / (stem + std::string(kPackageExtension));
    if (auto absolute = std::filesystem::absolute(file, no_working_folder); !no_working_folder) {
        file = std::move(absolute);
    }
    // On failure the file and its folder are gone already.
    VENTAROL_TRY_VOID(write_package_file(os, file, package));
    if (auto shared = os.share_for_reading(*folder, file); !shared) {
        return std::unexpected(with_removal(path_error_text(shared.error(), *folder),
                                            remove_package(os, *folder, file)));
    }

    // The same clean-up as before any hand-off, then the installation, waited for.
    if (installer.before_exit) {
        installer.before_exit();
    }
    const auto ended = os.run_and_wait(std::filesystem::path(kPrivilegePrompt),
                                       install_arguments(file, installer.config));

    // The package file has served either way.
    const std::string removal_error = remove_package(os, *folder, file);
    if (!ended) {
        return std::unexpected(with_removal(
            std::string(kPromptNotStartedText) +
                path_error_text(ended.error(), std::filesystem::path(kPrivilegePrompt)),
            removal_error));
    }
    if (!ended->succeeded()) {
        return std::unexpected(with_removal(installation_error(*ended), removal_error));
    }
    return {};
}

base::Result<void> install_deb(std::span<const std::uint8_t> package,
                               const AvailableUpdate& update) {
    SystemPackageManagerOs os;
    return install_deb(package, update, os);
}

}  // namespace ventarol::update
