#include "platform/files.hpp"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

namespace ventarol::platform {

namespace {

// One WriteFile call takes a DWORD count; larger packages go in pieces.
constexpr std::size_t kMaxWrite = 1U << 30;

OsError last_error() {
    return static_cast<OsError>(::GetLastError());
}

class Win32File final : public WritableFile {
  public:
    explicit Win32File(HANDLE handle) : handle_(handle) {}
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;
    ~Win32File() override {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
    }

    OsResult<void> write_all(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            DWORD written = 0;
            const auto piece = static_cast<DWORD>(std::min(bytes.size(), kMaxWrite));
            if (!::WriteFile(handle_, bytes.data(), piece, &written, nullptr)) {
                return std::unexpected(last_error());
            }
            bytes = bytes.subspan(written);
        }
        return {};
    }

    OsResult<void> close() override {
        // The handle is gone after CloseHandle whatever it reports, so it is never retried.
        if (!::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE))) {
            return std::unexpected(last_error());
        }
        return {};
    }

  private:
    HANDLE handle_;
};

}  // namespace

// GetTempPathW: TMP, TEMP or USERPROFILE, else the Windows folder; without the trailing
// backslash the system adds, so that it names the folder as any other path does.
std::filesystem::path temp_dir() {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    DWORD length = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length > buffer.size()) {
        buffer.resize(length);
        length = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    buffer.resize(std::min<std::size_t>(length, buffer.size()));
    std::filesystem::path path{buffer};
    if (path.has_relative_path() && !path.has_filename()) {
        path = path.parent_path();
    }
    return path;
}

// The folder inherits its access rules from the folder it is made in; the user's temporary
// folder admits only the user.
OsResult<DirCreation> create_dir(const std::filesystem::path& path) {
    if (::CreateDirectoryW(path.c_str(), nullptr)) {
        return DirCreation::created;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        return DirCreation::already_exists;
    }
    return std::unexpected(static_cast<OsError>(error));
}

// A folder takes its parent's access rules: under the user's profile only the user may enter.
OsResult<void> make_private_folder(const std::filesystem::path& path) {
    if (::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) {
        return {};
    }
    if (::GetLastError() != ERROR_PATH_NOT_FOUND || path.parent_path() == path) {
        return std::unexpected(last_error());
    }
    if (auto parent = make_private_folder(path.parent_path()); !parent) {
        return parent;
    }
    if (::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) {
        return {};
    }
    return std::unexpected(last_error());
}

bool already_exists(OsError error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// CREATE_NEW fails when the file exists; no sharing, so nothing else can open it meanwhile.
// Access comes from the folder's rules for either kind.
OsResult<std::unique_ptr<WritableFile>> create_new_file(const std::filesystem::path& path,
                                                        NewFile) {
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_error());
    }
    return std::make_unique<Win32File>(handle);
}

// Without MOVEFILE_REPLACE_EXISTING an existing `to` makes the move fail.
OsResult<void> rename_without_replacing(const std::filesystem::path& from,
                                        const std::filesystem::path& to) {
    if (!::MoveFileExW(from.c_str(), to.c_str(), 0)) {
        return std::unexpected(last_error());
    }
    return {};
}

OsResult<void> remove_file(const std::filesystem::path& path) {
    if (!::DeleteFileW(path.c_str())) {
        return std::unexpected(last_error());
    }
    return {};
}

OsResult<void> remove_dir(const std::filesystem::path& path) {
    if (!::RemoveDirectoryW(path.c_str())) {
        return std::unexpected(last_error());
    }
    return {};
}

}  // namespace ventarol::platform
