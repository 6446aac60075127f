#include "shell/gtk/web_extension_folder.hpp"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "platform/files.hpp"
#include "shell/gtk/web_extension_module.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kWriteFailedText = "unable to write the web process extension";
constexpr char kFolderTemplate[] = "ventarol-web-XXXXXX";
constexpr char kFileName[] = "libventarol-web.so";

std::unexpected<base::Error> failure(int error) {
    return base::fail(std::string{kWriteFailedText} + ": " + std::strerror(error));
}

}  // namespace

base::Result<WebExtensionFolder> WebExtensionFolder::create() {
    std::string folder = std::string{g_get_user_runtime_dir()} + "/" + kFolderTemplate;
    if (g_mkdir_with_parents(g_get_user_runtime_dir(), 0700) != 0 ||
        ::mkdtemp(folder.data()) == nullptr) {
        return failure(errno);
    }
    std::string file = folder + "/" + kFileName;
    WebExtensionFolder made{folder, file};
    const std::span<const std::uint8_t> module{web_extension_module};
    auto created = platform::create_new_file(file);
    if (!created) {
        return failure(created.error());
    }
    if (auto written = (*created)->write_all(module); !written) {
        return failure(written.error());
    }
    if (auto closed = (*created)->close(); !closed) {
        return failure(closed.error());
    }
    return made;
}

WebExtensionFolder::WebExtensionFolder(WebExtensionFolder&& other) noexcept
    : folder_(std::move(other.folder_)), file_(std::move(other.file_)) {
    other.folder_.clear();
    other.file_.clear();
}

WebExtensionFolder::~WebExtensionFolder() {
    remove();
}

void WebExtensionFolder::remove() {
    if (!file_.empty()) {
        ::unlink(file_.c_str());
    }
    if (!folder_.empty()) {
        ::rmdir(folder_.c_str());
    }
    file_.clear();
    folder_.clear();
}

}  // namespace ventarol::shell::gtk
