/*
 * Checks who may call which command: a policy is built for the site host, then asked to judge a
 * command name, window label, webview label and page origin. The built policy is tried over a grid
 * of callers, and its grant tables and permission list are read back. Hand-made tables then reach
 * judging steps that the built policy has no entries for, such as denials and webview patterns.
 * The last tests cover the wildcard matching of whole labels and the separate check for patterns
 * that do not parse.
 */
#include "settings/access_policy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ventarol::settings {
namespace {

constexpr const char* kSiteHost = "app.ventarol.com.br";
const std::vector<std::string> kCommands = {"versao_app", "verificar_atualizacao",
                                            "instalar_atualizacao"};

AccessPolicy site_policy() {
    auto policy = AccessPolicy::build(kSiteHost);
    EXPECT_TRUE(policy.has_value());
    return std::move(*policy);
}

// The text is parsed first because make_remote works on a parsed URL. The origin therefore carries
// the normalised form, with a lower-case host and the default port dropped.
Origin remote(const std::string& text) {
    auto url = base::Url::parse(text);
    EXPECT_TRUE(url.has_value()) << text;
    return Origin::make_remote(*url);
}

struct OriginCase {
    // A plain pointer, so that a null can mark the local page without needing a URL for it.
    const char* page;  // null for the start page (local)
    // Speaks for the origin alone. The grid test still combines it with the window label to get
    // the expected decision.
    bool admitted;
};

// The admitted rows vary what must not matter: path, query, fragment, an explicit :443 and host
// letter case. Each refused row breaks one thing, for instance a longer host that merely ends or
// begins with the site host, another scheme, or port 8443.
const std::vector<OriginCase> kOrigins = {
    {nullptr, true},
    {"https://app.ventarol.com.br/", true},
    {"https://app.ventarol.com.br/painel/contas?mes=3#saldo", true},
    {"https://app.ventarol.com.br:443/entrar", true},
    {"https://APP.Ventarol.com.br/entrar", true},
    {"https://example.org/", false},
    {"https://www.app.ventarol.com.br/", false},
    {"https://app.ventarol.com.br.example.org/", false},
    {"http://app.ventarol.com.br/", false},
    {"https://app.ventarol.com.br:8443/", false},
    {"wss://app.ventarol.com.br/", false},
};

// Every command, from every page, in every window, with any webview label: admitted exactly
// for the main window on the start page or an https page of the site host on its default port.
TEST(AccessPolicyTest, CommandsByOriginAndWindow) {
    const AccessPolicy policy = site_policy();
    for (const auto& command : kCommands) {
        for (const auto& o : kOrigins) {
            const Origin origin = o.page ? remote(o.page) : Origin::make_local();
            // Window labels compare exactly, so a different case, a trailing space and an empty
            // label are all refused.
            for (const char* window : {"main", "Main", "main ", "other", ""}) {
                // The webview label takes no part in the expected value, because the built entries
                // list no webview patterns and the window alone decides.
                for (const char* webview : {"main", "other", ""}) {
                    const auto decision = policy.judge(command, window, webview, origin);
                    const bool expected = o.admitted && std::string{window} == "main";
                    const char* page = o.page ? o.page : "(start page)";
                    // A fatal check, so the first mismatch ends the test instead of repeating
                    // itself across the grid.
                    ASSERT_EQ(decision.has_value(), expected)
                        << command << " from " << page << " in " << window << "/" << webview;
                    if (decision) {
                        // The entry that admitted it is the one for this kind of page.
                        ASSERT_EQ(decision->size(), 1u);
                        // Each command has one entry for local pages and one for remote pages. An
                        // entry of the wrong kind here would mean that a grant had leaked across
                        // origins.
                        EXPECT_EQ(decision->front().context.local, origin.local);
                    }
                }
            }
        }
    }
}

TEST(AccessPolicyTest, RefusesEveryOtherName) {
    const AccessPolicy policy = site_policy();
    const Origin site = remote("https://app.ventarol.com.br/entrar");
    // These are near misses of real commands (letter case, spaces, a hyphen for an underscore, a
    // trailing newline) and plugin-style names. Both origins used below would be admitted with a
    // correct name, so the refusal can come from the name alone.
    for (const char* name :
         {"Versao_app", "VERIFICAR_ATUALIZACAO", " versao_app", "versao_app ", "versao-app",
          "instalar_atualizacao\n", "plugin:window|close", "plugin:event|listen",
          "plugin:path|resolve_directory", "plugin:webview|create_webview", "plugin:updater|check",
          "plugin:updater|download_and_install", "nao_existe", ""}) {
        EXPECT_FALSE(policy.judge(name, "main", "main", site)) << name;
        EXPECT_FALSE(policy.judge(name, "main", "main", Origin::make_local())) << name;
    }
}

TEST(AccessPolicyTest, RefusalTextCarriesTheNameAsSent) {
    EXPECT_EQ(not_allowed_text("versao_app"), "Command versao_app not allowed by ACL");
    // The spaces around the name are kept, which is why two spaces appear on each side of it in
    // the result.
    EXPECT_EQ(not_allowed_text(" Versao_App "), "Command  Versao_App  not allowed by ACL");
    EXPECT_EQ(not_allowed_text("plugin:window|close"),
              "Command plugin:window|close not allowed by ACL");
}

TEST(AccessPolicyTest, BuiltTables) {
    const AccessPolicy policy = site_policy();
    EXPECT_TRUE(policy.denied().empty());
    // Three keys here, plus a successful at() for each of the three commands below, prove that the
    // table holds these commands and no others.
    ASSERT_EQ(policy.granted().size(), 3u);
    for (const auto& command : kCommands) {
        const auto& entries = policy.granted().at(command);
        // The order matters to the checks below: the local entry comes first and the remote one
        // second.
        ASSERT_EQ(entries.size(), 2u) << command;
        EXPECT_TRUE(entries[0].context.local);
        EXPECT_FALSE(entries[1].context.local);
        ASSERT_TRUE(entries[1].context.remote.has_value());
        EXPECT_EQ(entries[1].context.remote->scheme(), "https");
        EXPECT_EQ(entries[1].context.remote->host(), kSiteHost);
        for (const auto& entry : entries) {
            EXPECT_EQ(entry.windows, std::vector<std::string>{"main"});
            EXPECT_TRUE(entry.webviews.empty());
        }
    }
    std::vector<std::string> ids;
    for (const auto& permission : policy.catalogue()) {
        ids.push_back(permission.identifier);
    }
    // Identifiers use hyphens where the command names have underscores. The expected order is
    // alphabetical, which puts the allow group before the deny group.
    EXPECT_EQ(ids,
              (std::vector<std::string>{"allow-instalar-atualizacao", "allow-verificar-atualizacao",
                                        "allow-versao-app", "deny-instalar-atualizacao",
                                        "deny-verificar-atualizacao", "deny-versao-app"}));
}

TEST(AccessPolicyTest, SiteHostThatIsNoHostFailsTheBuild) {
    EXPECT_FALSE(AccessPolicy::build("bad host").has_value());
    EXPECT_FALSE(AccessPolicy::build("").has_value());
}

// The judging steps on hand-made tables: a denial for the origin wins, a denial for another
// origin does not, and a webview pattern admits a call on its own.
TEST(AccessPolicyTest, JudgingSteps) {
    // The braces fill the context, then the window patterns, then the webview patterns. This entry
    // matches by window and the next one by webview, each leaving the other list empty.
    const GrantEntry local_main{{.local = true, .remote = std::nullopt}, {"main"}, {}};
    const GrantEntry local_by_webview{{.local = true, .remote = std::nullopt}, {}, {"painel-*"}};
    auto pattern = base::UrlPattern::create("https", kSiteHost, "/*");
    ASSERT_TRUE(pattern.has_value());
    const GrantEntry remote_any{{.local = false, .remote = *pattern}, {"*"}, {}};

    // The first table grants and the second denies. Command "a" is granted to local and remote
    // pages but also denied to remote ones, so the two origins must get different answers.
    const AccessPolicy policy({{"a", {local_main, remote_any}}, {"b", {local_by_webview}}},
                              {{"a", {remote_any}}}, {});
    const Origin site = remote("https://app.ventarol.com.br/");

    EXPECT_FALSE(policy.judge("a", "main", "w", site));  // denied for remote pages
    const auto local = policy.judge("a", "main", "w", Origin::make_local());
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->front().context.local);

    // The window "other" matches nothing because the entry has no window patterns, yet "painel-1"
    // fits "painel-*". One matching list is enough.
    EXPECT_TRUE(policy.judge("b", "other", "painel-1", Origin::make_local()));
    EXPECT_FALSE(policy.judge("b", "other", "outro", Origin::make_local()));
    // The webview label matches here too, but the entry's context is local and the caller is a
    // remote page.
    EXPECT_FALSE(policy.judge("b", "other", "painel-1", site));
}

struct WildcardCase {
    const char* pattern;
    const char* text;
    bool matches;
};

class WildcardTest : public ::testing::TestWithParam<WildcardCase> {};

// The pattern must cover the text from start to end: "main" matches neither "mai" nor "main2".
TEST_P(WildcardTest, MatchesTheWholeLabel) {
    const auto& c = GetParam();
    EXPECT_EQ(wildcard_match(c.pattern, c.text), c.matches)
        << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WildcardTest,
    ::testing::Values(WildcardCase{"main", "main", true}, WildcardCase{"main", "mai", false},
                      WildcardCase{"main", "main2", false}, WildcardCase{"main", "Main", false},
                      WildcardCase{"", "", true}, WildcardCase{"", "a", false},
                      WildcardCase{"*", "", true}, WildcardCase{"*", "qualquer/coisa", true},
                      WildcardCase{"m*", "main", true}, WildcardCase{"*n", "main", true},
                      WildcardCase{"m*n", "mn", true}, WildcardCase{"m**n", "maian", true},
                      WildcardCase{"*ab", "aab", true}, WildcardCase{"a*b*c", "axbxbyc", true},
                      WildcardCase{"a*b*c", "axbyy", false}, WildcardCase{"*a*", "xyz", false},
                      WildcardCase{"?", "a", true}, WildcardCase{"?", "", false},
                      WildcardCase{"?", "ab", false}, WildcardCase{"m??n", "main", true},
                      WildcardCase{"?", "é", true}, WildcardCase{"??", "é", false},
                      WildcardCase{"[abc]", "b", true}, WildcardCase{"[abc]", "d", false},
                      WildcardCase{"[a-c]x", "bx", true}, WildcardCase{"[a-c]x", "dx", false},
                      WildcardCase{"[!a-c]", "d", true}, WildcardCase{"[!a-c]", "b", false},
                      WildcardCase{"[!a-c]", "", false}, WildcardCase{"[]]", "]", true},
                      WildcardCase{"[!]]", "a", true}, WildcardCase{"[!]]", "]", false},
                      WildcardCase{"[a-]", "-", true}, WildcardCase{"[*?]", "?", true},
                      WildcardCase{"[*?]", "x", false}, WildcardCase{"[é]", "é", true},
                      // An unclosed class does not parse and matches nothing.
                      WildcardCase{"[abc", "a", false}, WildcardCase{"[", "[", false},
                      WildcardCase{"[]", "]", false}));

TEST(WildcardTest, CheckRejectsOnlyUnclosedClasses) {
    for (const char* ok : {"main", "*", "[a-z]*", "[]]", "[!]]"}) {
        EXPECT_TRUE(check_wildcard(ok).has_value()) << ok;
    }
    // "[]" belongs here because its "]" is read as a member, leaving the class without an end.
    // "main[" shows that a fault after a valid beginning is found as well.
    for (const char* bad : {"[abc", "[!", "[]", "main["}) {
        EXPECT_FALSE(check_wildcard(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace ventarol::settings
