#pragma once

// The program's web process extension is built into the program; WebKit loads extensions from
// a folder, so at start the program writes it into a private folder of its own, which it
// removes again when it ends. The program thus needs no file beside it to find.

#include <string>
#include <utility>

#include "base/error.hpp"

namespace ventarol::shell::gtk {

class WebExtensionFolder {
  public:
    // A fresh folder, readable by the user only, under the user's runtime folder, holding the
    // extension.
    static base::Result<WebExtensionFolder> create();

    WebExtensionFolder(WebExtensionFolder&& other) noexcept;
    WebExtensionFolder& operator=(WebExtensionFolder&&) = delete;
    WebExtensionFolder(const WebExtensionFolder&) = delete;
    WebExtensionFolder& operator=(const WebExtensionFolder&) = delete;
    ~WebExtensionFolder();

    const std::string& path() const { return folder_; }
    // Removes the file and the folder now (also done at destruction).
    void remove();

  private:
    WebExtensionFolder(std::string folder, std::string file)
        : folder_(std::move(folder)), file_(std::move(file)) {}

    std::string folder_;
    std::string file_;
};

}  // namespace ventarol::shell::gtk
