#pragma once

// Where a downloaded file goes and under which name: the user's download folder, a name of its
// own that is never hidden and never that of a file already there.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/url.hpp"

namespace ventarol::shell {

// Whether a download the page started itself (a link with a `download` attribute, a blob it
// made) is the page's own: its address has the page's origin (for a blob, the origin it was
// made in). The engine honours a `download` attribute only for such addresses and for data:
// ones, which any frame can make, so those are not.
bool same_origin_download(const base::Url& download, const base::Url& page);

// Whether a Content-Disposition header value asks for the body to be saved as a file.
bool is_attachment(std::string_view content_disposition);

// The user's download folder, the one both the engine's sandbox grant and the downloads use:
// the desktop's setting (`from_environment`, the XDG_DOWNLOAD_DIR variable, when set and not
// empty, else `from_user_dirs`, the user-dirs entry as GLib reads it) when it names a folder
// inside `home`; otherwise "Downloads" in the home folder. The home folder itself (what
// user-dirs holds once the download folder was removed), "/", a relative path and a folder
// outside the home are never the answer.
std::filesystem::path download_folder(const std::optional<std::string>& from_environment,
                                      const std::optional<std::string>& from_user_dirs,
                                      const std::filesystem::path& home);

// The name a suggested file name is saved under, the one cleaner of every name the program gives
// a file: its last path component, without control characters (C0, DEL, C1), without the
// formatting characters that reorder text (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069),
// each ill-formed UTF-8 byte sequence as U+FFFD, without surrounding blanks or leading dots, at
// most kMaxNameBytes bytes (the extension kept); "download" when nothing is left. So the name the
// window shows, extension included, is the name written.
std::string download_file_name(std::string_view suggested);
inline constexpr std::size_t kMaxNameBytes = 200;

// The name a document shown in the window is saved under: the name its server suggested
// (Content-Disposition), else the last segment of its address's path, decoded; cleaned as
// download_file_name cleans it.
std::string document_name(std::string_view suggested, std::string_view address);

// The host that asked for a download of `address`: its own, or for a blob the host of the page
// that made it; empty when it names none (data:).
std::string asking_host(std::string_view address);

// `name` with " (N)" before its extension: "relatorio.pdf", 1 -> "relatorio (1).pdf".
std::string numbered_name(const std::string& name, unsigned number);

// The first of `name`, `name (1)`, `name (2)`, ... in `folder` that `taken` does not report.
std::filesystem::path free_path(const std::filesystem::path& folder, const std::string& name,
                                const std::function<bool(const std::filesystem::path&)>& taken);

}  // namespace ventarol::shell
