#pragma once

// The files of a drop from another program, read for the page: only what the drop names, only
// local regular files, and no more bytes than a bound.

#include <cstddef>
#include <string>
#include <vector>

#include "shell/gtk/page_files.hpp"

namespace ventarol::shell::gtk {

// The most bytes one drop gives the page, all its files together.
inline constexpr std::size_t kDropLimit = std::size_t{64} << 20;

struct DroppedFiles {
    std::vector<PageFile> files;
    // A regular file was left out because it would have taken the drop past its bound.
    bool too_large = false;
};

// Whether `uri` names a file of this machine (a file: address without a host, or "localhost").
bool is_local_file_uri(const std::string& uri);

// Reads the files `uris` name, in their order, as long as they fit in `limit` bytes together.
// Anything else is left out: other addresses, folders, devices, pipes and sockets, files that
// cannot be read.
DroppedFiles read_dropped_files(const std::vector<std::string>& uris,
                                std::size_t limit = kDropLimit);

}  // namespace ventarol::shell::gtk
