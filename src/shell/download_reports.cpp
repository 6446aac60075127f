/*
 * Queues link reports in arrival order until a download claims one by digest and length.
 */
#include "shell/download_reports.hpp"

#include <algorithm>
#include <utility>

#include "shell/download_rules.hpp"

namespace ventarol::shell {

void DownloadReports::add(DownloadReport report) {
    // With 64 held, the oldest goes before the push, so the size stays within kKept.
    if (reports_.size() == kKept) {
        reports_.pop_front();
    }
    report.name = download_file_name(report.name);
    reports_.push_back(std::move(report));
}

std::optional<DownloadReport> DownloadReports::take(std::string_view digest, std::size_t length) {
    const auto found = std::ranges::find_if(reports_, [&](const DownloadReport& report) {
        return report.length == length && report.digest == digest;
    });
    if (found == reports_.end()) {
        return std::nullopt;
    }
    // Moved out first, since erasing invalidates the iterator.
    auto report = std::move(*found);
    reports_.erase(found);
    return report;
}

}  // namespace ventarol::shell
