// The extension's reports of activated links to data: files: how a download finds its own.

#include "shell/download_reports.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/page_state.hpp"

namespace ventarol::shell {
namespace {

constexpr std::string_view kSitePage = "https://app.ventarol.com.br/contas";

DownloadReport report(std::string digest, std::size_t length, Requester requester,
                      std::string name = "dados.csv") {
    // The name goes in as the page gave it; any tidying seen in the tests is done by
    // DownloadReports.
    return {.digest = std::move(digest), .length = length, .name = name, .requester = requester};
}

// Digest and length must both match, and a take that finds nothing removes nothing: after the two
// misses, both "aa" reports are still there and come out in the order they were added.
TEST(DownloadReports, ADownloadUsesTheOldestReportOfItsDigestAndLength) {
    DownloadReports reports;
    // This name has a path and a leading dot, and neither is left when the report is taken.
    reports.add(report("aa", 10, Requester::other_origin, "../../.quadro.exe"));
    reports.add(report("aa", 10, Requester::top_document));
    reports.add(report("bb", 10, Requester::top_document));

    EXPECT_FALSE(reports.take("aa", 11)) << "another length is another address";
    EXPECT_FALSE(reports.take("cc", 10));
    const auto first = reports.take("aa", 10);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->requester, Requester::other_origin);
    EXPECT_EQ(first->name, "quadro.exe") << "the name is kept as it would be saved";
    const auto second = reports.take("aa", 10);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->requester, Requester::top_document);
    EXPECT_FALSE(reports.take("aa", 10)) << "each report is used once";
    EXPECT_TRUE(reports.take("bb", 10));
}

TEST(DownloadReports, AreBoundedAndGoWithTheDocument) {
    DownloadReports reports;
    // The bound is inclusive, so kKept + 1 reports go in, one more than are held. Each has its own
    // digest and length, which shows that only number 0 was pushed out.
    for (std::size_t i = 0; i <= DownloadReports::kKept; ++i) {
        reports.add(report(std::to_string(i), i, Requester::top_document));
    }
    EXPECT_FALSE(reports.take("0", 0)) << "the oldest went";
    EXPECT_TRUE(reports.take("1", 1));
    EXPECT_TRUE(reports.take(std::to_string(DownloadReports::kKept), DownloadReports::kKept));

    PageState page;
    page.top_document_arriving(std::string{kSitePage});
    page.committed(std::string{kSitePage}, false, "");
    // Added after the commit, because a commit empties the reports; one added earlier would not
    // show that the next document's commit drops it.
    page.download_reports.add(report("aa", 10, Requester::top_document));
    page.top_document_arriving("https://app.ventarol.com.br/painel");
    page.committed("https://app.ventarol.com.br/painel", false, "");
    EXPECT_FALSE(page.download_reports.take("aa", 10)) << "a new document starts with none";
    page.download_reports.add(report("aa", 10, Requester::top_document));
    // No top_document_arriving comes before this commit, which is how a document restored from the
    // back/forward cache looks to PageState.
    page.committed(std::string{kSitePage}, false, "");
    EXPECT_FALSE(page.download_reports.take("aa", 10)) << "nor does one restored";
}

}  // namespace
}  // namespace ventarol::shell
