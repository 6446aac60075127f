// The web process extension's judgement of the top frame's requests, and the window's record of
// the guarded addresses waiting for its report.

#include "shell/gtk/navigation_guard.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {
namespace {

// The site is matched by its host alone: scheme, port and path may vary, while a sub-domain or a
// longer name fails.
const TopFrameRule kRule{
    .site_host = "app.ventarol.com.br", .local_scheme = "ventarol", .local_host = "localhost"};

TEST(NavigationGuard, TheRuleArrivesWholeOrNotAtAll) {
    // g_variant_ref_sink claims the floating reference a new GVariant starts with, so the pointer
    // owns exactly one reference to release.
    const GVariantPtr sent{g_variant_ref_sink(rule_variant(kRule))};
    EXPECT_EQ(rule_from_variant(sent.get()), kRule);
    // The string the extension took before: no rule, so every web address is stopped.
    const GVariantPtr old{g_variant_ref_sink(g_variant_new_string("app.ventarol.com.br"))};
    EXPECT_EQ(rule_from_variant(old.get()), std::nullopt);
    EXPECT_EQ(rule_from_variant(nullptr), std::nullopt);
}

// One request as send-request sees it.
struct Request {
    std::string address;
    // The address whose answer redirected here; empty when the request is not a redirect.
    std::optional<std::string> redirected_from;
    // False on the later hops of a redirect, even the top document's own, so the guard has to
    // recognise those by redirected_from.
    bool top_document;
    bool stopped;
};

TEST(NavigationGuard, StopsTheTopDocumentsRequestsTheRuleRefuses) {
    struct Case {
        std::string name;
        TopFrameRule rule;
        std::vector<Request> requests;  // in order, to one page
    };
    const std::vector<Case> cases = {
        {"the site's page, any scheme and port",
         kRule,
         {{"https://app.ventarol.com.br/entrar", {}, true, false},
          {"http://app.ventarol.com.br:8443/x", {}, true, false}}},
        {"another host, a sub-domain, a longer name",
         kRule,
         {{"https://outro.example/", {}, true, true},
          {"https://x.app.ventarol.com.br/", {}, true, true},
          {"http://app.ventarol.com.br.outro.example/", {}, true, true}}},
        {"a subframe or a resource of another host goes ahead",
         kRule,
         {{"https://outro.example/frame", {}, false, false},
          {"https://outro.example/script.js", std::string{"https://outro.example/a.js"}, false,
           false}}},
        {"each hop of the top document's redirect is the top document's",
         kRule,
         {{"https://app.ventarol.com.br/sair", {}, true, false},
          {"https://app.ventarol.com.br/sair2", std::string{"https://app.ventarol.com.br/sair"},
           false, false},
          {"https://outro.example/", std::string{"https://app.ventarol.com.br/sair2"}, false,
           true}}},
        {"a subframe's redirect elsewhere is the subframe's",
         kRule,
         {{"https://outro.example/", std::string{"https://app.ventarol.com.br/frame"}, false,
           false}}},
        {"what is not a web address is the engine's",
         kRule,
         {{"data:text/html,x", {}, true, false},
          {"ventarol://localhost/index.html", {}, true, false},
          {"blob:https://outro.example/1", {}, true, false}}},
        {"without a rule every web address of the top frame is stopped",
         TopFrameRule{},
         {{"https://app.ventarol.com.br/", {}, true, true},
          {"https://outro.example/frame", {}, false, false}}},
    };
    for (const auto& [name, rule, requests] : cases) {
        SCOPED_TRACE(name);
        // One guard serves all requests of a case, because it carries the top document's addresses
        // from one to the next. In the redirect case /sair is noted, /sair2 is tied to it by its
        // origin and noted in turn, and only so is the hop from /sair2 to the other host stopped.
        // A guard made for each request would let that hop through as a subframe's.
        TopFrameGuard guard{rule};
        for (const auto& [address, from, top_document, stopped] : requests) {
            SCOPED_TRACE(address);
            EXPECT_EQ(
                guard.stops(address, from ? std::optional<std::string_view>{*from} : std::nullopt,
                            top_document),
                stopped);
        }
    }
}

TEST(NavigationGuard, RemembersOnlyTheLatestTopDocuments) {
    TopFrameGuard guard{kRule};
    const std::string first = "https://app.ventarol.com.br/0";
    ASSERT_FALSE(guard.stops(first, std::nullopt, true));
    // Sixteen more top documents after /0 are enough to push it out.
    for (int i = 1; i <= 16; ++i) {
        ASSERT_FALSE(
            guard.stops("https://app.ventarol.com.br/" + std::to_string(i), std::nullopt, true));
    }
    // The first has been forgotten: a redirect from it now counts as a subframe's.
    EXPECT_FALSE(guard.stops("https://outro.example/", first, false));
    // The newest address is still remembered, so the same target is now stopped as a hop of the
    // top document. Without this check a guard that had forgotten everything would pass.
    EXPECT_TRUE(guard.stops("https://outro.example/", "https://app.ventarol.com.br/16", false));
}

TEST(PendingAddresses, EachAddressIsTakenOnceWithItsGesture) {
    PendingAddresses pending;
    pending.add("https://outro.example/a", true);
    pending.add("https://outro.example/b", false);
    pending.add("https://outro.example/a", false);
    // The two entries for /a are kept apart and come out oldest first: true, then false, then
    // nothing. A plain false means the address was waiting without a gesture, unlike nullopt,
    // which means it was not waiting.
    EXPECT_EQ(pending.take("https://outro.example/a"), true);
    EXPECT_EQ(pending.take("https://outro.example/a"), false);
    EXPECT_EQ(pending.take("https://outro.example/a"), std::nullopt);
    EXPECT_EQ(pending.take("https://outro.example/c"), std::nullopt);
    EXPECT_EQ(pending.take("https://outro.example/b"), false);
}

TEST(PendingAddresses, KeepsOnlyTheLatest) {
    PendingAddresses pending;
    // The <= adds one address more than kKept, 0 to 16 when kKept is 16, so only the oldest is
    // dropped. The literal 16 below names the newest address only while kKept has that value.
    for (std::size_t i = 0; i <= PendingAddresses::kKept; ++i) {
        pending.add("https://outro.example/" + std::to_string(i), true);
    }
    EXPECT_EQ(pending.take("https://outro.example/0"), std::nullopt);
    EXPECT_EQ(pending.take("https://outro.example/1"), true);
    EXPECT_EQ(pending.take("https://outro.example/16"), true);
}

}  // namespace
}  // namespace ventarol::shell::gtk
