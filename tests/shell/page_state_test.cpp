// The window's state of its page: what a document keeps from its response to its commit, and
// what a document restored from the back/forward cache keeps.

#include "shell/page_state.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ventarol::shell {
namespace {

constexpr std::string_view kSitePage = "https://app.ventarol.com.br/contas";
constexpr std::string_view kOtherPage = "https://app.ventarol.com.br/painel";

// A page of the site with a frame of another host, on which the user clicked.
PageState busy_page() {
    // Leaves foreign_frames and user_acted both true, so a case that expects false shows that the
    // commit cleared them and not merely that they were never set.
    PageState page;
    page.top_document_arriving(std::string{kSitePage});
    page.committed(std::string{kSitePage}, false, "");
    page.frame_document("https://outro.example/quadro");
    page.acted();
    return page;
}

// A commit that follows the arrival of its own address is a fresh document and clears both flags.
// A commit without one is a restored document, whose earlier frames and clicks are not known here,
// so both flags become true.
TEST(PageState, ADocumentIsJudgedFromItsResponseToItsCommit) {
    struct Case {
        std::string name;
        std::function<void(PageState&)> steps;
        bool foreign_frames;
        bool user_acted;
    };
    const std::vector<Case> cases = {
        {"a fresh document starts with nothing",
         [](PageState& page) {
             page.top_document_arriving(std::string{kOtherPage});
             page.committed(std::string{kOtherPage}, false, "");
         },
         false, false},
        {"a fresh document, its address with another fragment",
         [](PageState& page) {
             // The fragment is left out when the commit is matched to its response: painel
             // arrives, painel#saldo commits, and the document is still fresh.
             page.top_document_arriving(std::string{kOtherPage});
             page.committed(std::string{kOtherPage} + "#saldo", false, "");
         },
         false, false},
        {"its frames of its own origin",
         [](PageState& page) {
             page.top_document_arriving(std::string{kOtherPage});
             page.committed(std::string{kOtherPage}, false, "");
             page.frame_document("https://app.ventarol.com.br/quadro");
             // A blob: address is judged by the origin written inside it, here the page's own.
             page.frame_document("blob:https://app.ventarol.com.br/1f2e");
         },
         false, false},
        {"a frame of another origin, port or scheme",
         [](PageState& page) {
             page.top_document_arriving(std::string{kOtherPage});
             page.committed(std::string{kOtherPage}, false, "");
             // Same host and scheme, but port 8443 instead of the default, which is enough to make
             // the frame foreign. Frames are reported after the commit, since the commit resets
             // the flag.
             page.frame_document("https://app.ventarol.com.br:8443/quadro");
         },
         true, false},
        {"a frame whose address names no origin",
         [](PageState& page) {
             page.top_document_arriving(std::string{kOtherPage});
             page.committed(std::string{kOtherPage}, false, "");
             // With no origin to compare, the frame counts as foreign.
             page.frame_document("data:text/html,x");
         },
         true, false},
        {"restored from the back/forward cache (a commit without its response)",
         [](PageState& page) { page.committed(std::string{kSitePage}, false, ""); }, true, true},
        {"a response that did not commit does not make a later restore fresh",
         [](PageState& page) {
             // The address that arrived is boleto.pdf and the one committed is contas. They
             // differ, so the commit is taken as a restore and the flags are true.
             page.top_document_arriving("https://app.ventarol.com.br/boleto.pdf");
             page.committed(std::string{kSitePage}, false, "");
         },
         true, true},
        {"a response is used once",
         [](PageState& page) {
             page.top_document_arriving(std::string{kOtherPage});
             page.committed(std::string{kOtherPage}, false, "");
             // The first commit used up the arrival and cleared both flags. This one has no
             // arrival left, so it sets them to true again, although the address is the same;
             // merely keeping the old values would give false here.
             page.committed(std::string{kOtherPage}, false, "");
         },
         true, true},
    };
    for (const auto& [name, steps, foreign_frames, user_acted] : cases) {
        SCOPED_TRACE(name);
        // Each case starts from its own busy page, so the steps of one cannot affect another.
        PageState page = busy_page();
        steps(page);
        EXPECT_EQ(page.foreign_frames, foreign_frames);
        EXPECT_EQ(page.user_acted, user_acted);
    }
}

// The name is stored only along with showing_pdf and lasts until the next commit replaces both.
TEST(PageState, APdfKeepsItsNameUntilTheNextDocument) {
    PageState page = busy_page();
    page.top_document_arriving("https://app.ventarol.com.br/boleto");
    page.committed("https://app.ventarol.com.br/boleto", true, "boleto.pdf");
    EXPECT_EQ(page.document, "https://app.ventarol.com.br/boleto");
    EXPECT_TRUE(page.showing_pdf);
    EXPECT_EQ(page.pdf_name, "boleto.pdf");
    page.top_document_arriving(std::string{kSitePage});
    // A name is passed here too, but the document is not a PDF, so pdf_name has to end up empty
    // rather than take it or keep the old one.
    page.committed(std::string{kSitePage}, false, "boleto.pdf");
    EXPECT_FALSE(page.showing_pdf);
    EXPECT_EQ(page.pdf_name, "");
}

}  // namespace
}  // namespace ventarol::shell
