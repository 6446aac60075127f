/*
 * Writes the extension module built into the program to a file in a fresh private folder under the
 * user's runtime directory, and removes both when the owning object goes. create() returns the
 * first failing step as an error with the system's text; ownership passes on by move.
 */
#include "shell/gtk/web_extension_folder.hpp"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "platform/files.hpp"
#include "shell/gtk/web_extension_module.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kWriteFailedText = "unable to write the web process extension";
constexpr char kFolderPrefix[] = "ventarol-web-";
constexpr char kFileName[] = "libventarol-web.so";

std::unexpected<base::Error> failure(platform::OsError error) {
    return base::fail(std::string{kWriteFailedText} + ": " + std::strerror(error));
}

}  // namespace

base::Result<WebExtensionFolder> WebExtensionFolder::create() {
    if (g_mkdir_with_parents(g_get_user_runtime_dir(), 0700) != 0) {
        return failure(errno);
    }
    const auto folder = platform::create_private_folder(g_get_user_runtime_dir(), kFolderPrefix);
    if (!folder) {
        // Running out of names is reported as EEXIST rather than through the error number.
        return failure(folder.error().names_exhausted ? EEXIST : folder.error().error);
    }
    std::string file = (*folder / kFileName).string();
    // Owns the paths before the file exists, so each early return below removes the folder and
    // whatever was written.
    WebExtensionFolder made{folder->string(), file};
    const std::span<const std::uint8_t> module{web_extension_module};
    auto created = platform::create_new_file(file, platform::NewFile::private_program);
    if (!created) {
        return failure(created.error());
    }
    if (auto written = (*created)->write_all(module); !written) {
        return failure(written.error());
    }
    // Closing is checked too, since a write error may only show up then.
    if (auto closed = (*created)->close(); !closed) {
        return failure(closed.error());
    }
    return made;
}

WebExtensionFolder::WebExtensionFolder(WebExtensionFolder&& other) noexcept
    : folder_(std::move(other.folder_)), file_(std::move(other.file_)) {
    // A moved-from string need not be empty; paths left here would make this destructor delete the
    // new owner's files.
    other.folder_.clear();
    other.file_.clear();
}

WebExtensionFolder::~WebExtensionFolder() {
    remove();
}

void WebExtensionFolder::remove() {
    // Nothing to be done when they are gone already: the runtime folder is emptied at logout.
    if (!file_.empty()) {
        (void)platform::remove_file(file_);
    }
    if (!folder_.empty()) {
        (void)platform::remove_dir(folder_);
    }
    file_.clear();
    folder_.clear();
}

}  // namespace ventarol::shell::gtk
