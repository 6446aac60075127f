#pragma once

// What the web-process extension told the window about the links to data: addresses with a
// `download` attribute that frames of its document activated. A data: address names no origin,
// and the engine's download-started names no frame, so a data: download is the page's own only
// when a report of a frame of the page's origin has its address. Reports are matched by content
// (the address's digest and length, not its text: a data: address can be large): a frame of
// another origin could match the site's report only by saving exactly the site's own bytes, and
// then under the name the site's link gave them. A report is used by one download, and a
// document's reports go with it.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "shell/web_decision.hpp"

namespace ventarol::shell {

struct DownloadReport {
    // The activated link's address, as the extension hashed it (SHA-256, hexadecimal), and its
    // length in bytes.
    std::string digest;
    std::size_t length = 0;
    // The file name the link's `download` attribute gives, as it is saved (download_file_name).
    std::string name;
    // The frame that activated it (shell/requester.hpp).
    Requester requester = Requester::unknown;
};

class DownloadReports {
  public:
    // Keeps `report`; beyond kKept the oldest goes, so that links whose download never came (a
    // click the page cancelled) do not pile up.
    void add(DownloadReport report);
    // The oldest report of the address with this digest and length, which the download uses up.
    std::optional<DownloadReport> take(std::string_view digest, std::size_t length);
    void clear() { reports_.clear(); }

    static constexpr std::size_t kKept = 64;

  private:
    std::deque<DownloadReport> reports_;
};

}  // namespace ventarol::shell
