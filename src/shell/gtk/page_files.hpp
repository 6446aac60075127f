#pragma once

// Files the user gives the page outside its own file inputs (dropped from another program,
// pasted from the clipboard), where the engine gives it none: handed to the page as a browser
// would, by a script in a world of the program's own (page_files.js). Only the site's page over
// https, or a frame of the same origin in it, receives them.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/top_frame_rule.hpp"

namespace ventarol::shell::gtk {

struct PageFile {
    std::string name;  // the file's name without its folder, UTF-8
    std::string type;  // a MIME type, or empty
    std::int64_t modified_ms = 0;
    std::string bytes;
};

enum class FileGift { drop, paste };

// The origin ("https://host[:port]") of the page `view` shows when it is a page of the site
// over https (an address `rule` allows), else none.
std::optional<std::string> site_page_origin(WebKitWebView* view, const TopFrameRule& rule);

// Gives `files` to the document of `origin` under the point (`x`, `y`, in the view's pixels) for
// a drop, or holding the focus for a paste; nothing happens when the page is no longer that
// origin's, or when the point or the focus is in a document of another origin.
void give_files_to_page(WebKitWebView* view, const std::string& origin, FileGift gift, double x,
                        double y, const std::vector<PageFile>& files);

}  // namespace ventarol::shell::gtk
