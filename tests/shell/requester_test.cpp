// Which frame a report of the extension names, against the window's top document.

#include "shell/requester.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ventarol::shell {
namespace {

// Passes requester_of a frame's main-frame flag, its origin and the top document's address, and
// expects one of three answers. The main-frame flag settles the matter by itself, so a popup at
// about:blank is still the top document. For other frames scheme, host and port must equal those
// of the top document; an opaque origin or an empty top document gives other_origin.
constexpr std::string_view kSitePage = "https://app.ventarol.com.br/contas";

TEST(Requester, IsTheTopDocumentOrAFrameJudgedByItsOrigin) {
    struct Case {
        std::string name;
        bool main_frame;
        // A serialized origin without a path, or "null" when opaque, while document is a whole
        // address; comparing the two as plain text would fail for the site's own frames.
        std::string_view origin;
        std::string_view document;
        Requester requester;
    };
    const std::vector<Case> cases = {
        {"the top frame", true, "https://app.ventarol.com.br", kSitePage, Requester::top_document},
        {"the top frame whatever its address (a popup's about:blank the site wrote into)", true,
         "https://app.ventarol.com.br", "about:blank", Requester::top_document},
        {"a frame of the site's origin (an about:blank or srcdoc frame the site made among them)",
         false, "https://app.ventarol.com.br", kSitePage, Requester::same_origin},
        {"a frame of another host", false, "https://outro.example.org", kSitePage,
         Requester::other_origin},
        {"a frame of the site's host on another port", false, "https://app.ventarol.com.br:8443",
         kSitePage, Requester::other_origin},
        {"a frame of the site's host over http", false, "http://app.ventarol.com.br", kSitePage,
         Requester::other_origin},
        {"a sandboxed frame or a data: document (an opaque origin)", false, "null", kSitePage,
         Requester::other_origin},
        {"a frame before any top document", false, "https://app.ventarol.com.br", "",
         Requester::other_origin},
    };
    for (const auto& [name, main_frame, origin, document, requester] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(requester_of(main_frame, origin, document), requester);
    }
}

}  // namespace
}  // namespace ventarol::shell
