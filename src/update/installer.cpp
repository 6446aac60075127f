#include "update/installer.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.hpp"
#include "platform/launcher.hpp"
#include "platform/os_error.hpp"
#include "update/command_line.hpp"

namespace ventarol::update {

namespace {

constexpr std::string_view kInvalidFormatText = "invalid updater binary format";
constexpr std::string_view kTooManyFoldersText = "too many temporary files exist";
constexpr std::string_view kUndeletedFileText = "; the installer file could not be deleted: ";
constexpr std::string_view kExitReturnedText =
    "the process did not end after the installer started";

constexpr std::string_view kOutOfResourcesText = "the system is out of memory or resources";
constexpr std::string_view kSharingViolationText = "a sharing violation occurred";
constexpr std::string_view kNoAssociationText = "no application is associated with the installer";
constexpr std::string_view kDdeFailedText = "the DDE transaction failed";
constexpr std::string_view kDllNotFoundText = "the specified DLL was not found";
constexpr std::string_view kUnconfirmedStartText = "the installer's start could not be confirmed";
constexpr std::string_view kLaunchFailedPrefix = "ShellExecuteW failed with code ";

enum class PackageKind { setup_program, windows_installer };

constexpr std::array<std::uint8_t, 2> kSetupProgramMagic{0x4D, 0x5A};  // "MZ"
constexpr std::array<std::uint8_t, 8> kWindowsInstallerMagic{0xD0, 0xCF, 0x11, 0xE0,
                                                             0xA1, 0xB1, 0x1A, 0xE1};

constexpr std::string_view kOpenVerb = "open";
constexpr std::string_view kSystemRootVariable = "SYSTEMROOT";
constexpr std::string_view kMsiexecUnderSystemRoot = "\\System32\\msiexec.exe";
constexpr std::string_view kMsiexec = "msiexec.exe";

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::ranges::equal(bytes.first(prefix.size()), prefix);
}

std::optional<PackageKind> package_kind(std::span<const std::uint8_t> package) {
    if (starts_with(package, kSetupProgramMagic)) {
        return PackageKind::setup_program;
    }
    if (starts_with(package, kWindowsInstallerMagic)) {
        return PackageKind::windows_installer;
    }
    return std::nullopt;
}

std::string_view extension(PackageKind kind) {
    return kind == PackageKind::setup_program ? ".exe" : ".msi";
}

// The operating system's error with the path concerned:
// Permission denied (os error 13) at path "/tmp/Ventarol-1.0.4-updater-k3X9aQ"
base::Error path_error(platform::OsError code, const std::filesystem::path& path) {
    return base::Error(platform::os_error_text(code) + " at path \"" + path.string() + "\"");
}

// The error that made deleting the installer file necessary, and the delete's own error when
// that failed too: the file is then still there. With `folder`, the emptied folder goes as well.
base::Error with_failed_delete(base::Error error, InstallerOs& os,
                               const std::filesystem::path& file,
                               const std::filesystem::path* folder = nullptr) {
    if (auto removed = os.remove_file(file); !removed) {
        error.text += std::string(kUndeletedFileText) + path_error(removed.error(), file).text;
    } else if (folder != nullptr) {
        (void)os.remove_dir(*folder);  // emptied: it served only this file
    }
    return error;
}

// A fresh folder "<prefix>XXXXXX" in the temporary folder, named and made through `os`.
base::Result<std::filesystem::path> create_temp_folder(InstallerOs& os, const std::string& prefix) {
    const auto folder = platform::create_private_folder(
        os.temp_dir(), prefix,
        platform::FolderMaking{
            .random_seed = [&os] { return os.random_seed(); },
            .create_dir = [&os](const std::filesystem::path& path) { return os.create_dir(path); },
        });
    if (!folder) {
        if (folder.error().names_exhausted) {
            return base::fail(kTooManyFoldersText);
        }
        return std::unexpected(path_error(folder.error().error, folder.error().path));
    }
    return *folder;
}

// The package written to a file that did not exist, in a folder made for it alone. On a
// failure nothing stays: the partial file is deleted and then its folder (unless the delete
// failed, which the error tells).
base::Result<void> write_installer_file(InstallerOs& os, const std::filesystem::path& file,
                                        std::span<const std::uint8_t> package) {
    const std::filesystem::path folder = file.parent_path();
    auto created = os.create_new_file(file);
    if (!created) {
        (void)os.remove_dir(folder);
        return std::unexpected(path_error(created.error(), file));
    }
    auto written = (*created)->write_all(package);
    if (written) {
        written = (*created)->close();
    }
    if (!written) {
        created->reset();
        return std::unexpected(
            with_failed_delete(path_error(written.error(), file), os, file, &folder));
    }
    return {};
}

// What is started: the installer file itself, or msiexec for a Windows Installer package.
std::filesystem::path program_to_start(InstallerOs& os, PackageKind kind,
                                       const std::filesystem::path& file) {
    if (kind == PackageKind::setup_program) {
        return file;
    }
    if (auto system_root = os.environment_variable(std::string(kSystemRootVariable))) {
        // The value is UTF-8; on Windows a path made from a plain string would read it in the
        // system's code page instead.
        const std::string program = *system_root + std::string(kMsiexecUnderSystemRoot);
        return std::filesystem::path(std::u8string(program.begin(), program.end()));
    }
    return std::string(kMsiexec);
}

base::Error launch_error(long code) {
    switch (code) {
        case platform::launch_code::kOutOfResources:
            return base::Error(std::string(kOutOfResourcesText));
        case platform::launch_code::kFileNotFound:
        case platform::launch_code::kPathNotFound:
        case platform::launch_code::kAccessDenied:
        case platform::launch_code::kOutOfMemory:
        case platform::launch_code::kBadFormat:
            return base::Error(platform::launch_error_message(code) + " (os error " +
                               std::to_string(code) + ")");
        case platform::launch_code::kSharingViolation:
            return base::Error(std::string(kSharingViolationText));
        case platform::launch_code::kAssociationIncomplete:
        case platform::launch_code::kNoAssociation:
            return base::Error(std::string(kNoAssociationText));
        case platform::launch_code::kDdeTimeout:
        case platform::launch_code::kDdeFailed:
        case platform::launch_code::kDdeBusy:
            return base::Error(std::string(kDdeFailedText));
        case platform::launch_code::kDllNotFound:
            return base::Error(std::string(kDllNotFoundText));
        case platform::launch_code::kUnconfirmed:
            return base::Error(std::string(kUnconfirmedStartText));
        default:
            return base::Error(std::string(kLaunchFailedPrefix) + std::to_string(code));
    }
}

}  // namespace

base::Error hand_off(std::span<const std::uint8_t> package, const AvailableUpdate& update,
                     InstallerOs& os) {
    // 1. The package kind from the first bytes; nothing is written for anything else.
    const auto kind = package_kind(package);
    if (!kind) {
        return base::Error(std::string(kInvalidFormatText));
    }

    // Nothing is written once the application has ended.
    const InstallerSettings& installer = update.installer;
    if (installer.hold_running) {
        if (auto running = installer.hold_running(); !running) {
            return running.error();
        }
    }

    // 2. and 3. The installer file in a new temporary folder.
    const std::string stem = installer.app_name + "-" + update.version;
    const auto folder = create_temp_folder(os, stem + "-updater-");
    if (!folder) {
        return folder.error();
    }
    const std::filesystem::path file =
        *folder / (stem + "-installer" + std::string(extension(*kind)));
    if (auto written = write_installer_file(os, file, package); !written) {
        return written.error();
    }

    // 4. The before-exit action runs whether or not the start succeeds.
    if (installer.before_exit) {
        installer.before_exit();
    }

    // 5. to 7. Program and parameter text.
    const CommandLineInputs inputs{
        .install_mode = installer.config.windows.install_mode,
        .restart_after_install = installer.restart_after_install,
        .program_args = installer.program_args,
        .installer_args = installer.config.windows.installer_args,
    };
    const std::vector<std::string> arguments = *kind == PackageKind::setup_program
                                                   ? setup_program_arguments(inputs)
                                                   : windows_installer_arguments(inputs, file);
    const std::filesystem::path program = program_to_start(os, *kind, file);

    // Held until the process ends or the start has failed: the application does not end in
    // between, and nothing is started once it has ended.
    std::shared_ptr<void> hold;
    if (installer.hold_running) {
        auto running = installer.hold_running();
        if (!running) {
            // The application ended while the file was written: nothing of it stays behind.
            return with_failed_delete(running.error(), os, file, &*folder);
        }
        hold = std::move(*running);
    }

    // 8. to 10. Start it; once it runs, end the process; else remove the file, keep the folder.
    const long code = os.launch(kOpenVerb, program, join_arguments(arguments));
    if (code > 32) {
        os.exit_process(0);
        return base::Error(std::string(kExitReturnedText));
    }
    return with_failed_delete(launch_error(code), os, file);
}

base::Error hand_off(std::span<const std::uint8_t> package, const AvailableUpdate& update) {
    SystemInstallerOs os;
    return hand_off(package, update, os);
}

base::Result<std::filesystem::path> create_updater_folder(InstallerOs& os,
                                                          const std::string& prefix) {
    return create_temp_folder(os, prefix);
}

base::Result<void> write_package_file(InstallerOs& os, const std::filesystem::path& file,
                                      std::span<const std::uint8_t> package) {
    return write_installer_file(os, file, package);
}

}  // namespace ventarol::update
