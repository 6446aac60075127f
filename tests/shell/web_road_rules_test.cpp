// The decisions behind a window's web roads: where an address goes by its scheme, what a crash
// of the web process leads to, and where a download is saved.

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "shell/crash_rule.hpp"
#include "shell/download_rules.hpp"
#include "shell/scheme_route.hpp"

namespace ventarol::shell {
namespace {

// Checks the rules that need no window, by handing them plain values and comparing what they
// return. Addresses are routed by scheme and shortened for display. A download's name comes from
// the server's suggestion or else from its address, is cleaned, and gets a number when it is
// taken; its folder comes from the desktop's settings and the home folder. CrashRule is the one
// object here that remembers earlier calls, so the order of its calls matters.
TEST(SchemeRoute, SendsEachSchemeWhereItBelongs) {
    // Schemes are passed without their colon. One that is not known falls to ask, as ftp and ws
    // do, and mailtox guards against matching by prefix: it must not pass as mailto and skip the
    // question.
    const std::vector<std::pair<std::string_view, SchemeRoute>> cases = {
        {"https", SchemeRoute::engine},      {"http", SchemeRoute::engine},
        {"ventarol", SchemeRoute::engine},   {"about", SchemeRoute::engine},
        {"data", SchemeRoute::engine},       {"blob", SchemeRoute::engine},
        {"javascript", SchemeRoute::engine}, {"mailto", SchemeRoute::desktop},
        {"tel", SchemeRoute::desktop},       {"whatsapp", SchemeRoute::desktop},
        {"file", SchemeRoute::never},        {"ftp", SchemeRoute::ask},
        {"zoommtg", SchemeRoute::ask},       {"ws", SchemeRoute::ask},
        {"mailtox", SchemeRoute::ask},
    };
    for (const auto& [scheme, route] : cases) {
        SCOPED_TRACE(scheme);
        EXPECT_EQ(scheme_route(scheme), route);
    }
}

TEST(SchemeRoute, ShowsLongAddressesShortened) {
    EXPECT_EQ(shown_address("zoommtg:join?x=1"), "zoommtg:join?x=1");
    // A text of exactly the limit stays whole, which catches an off-by-one. A longer one keeps its
    // first kShownAddressBytes bytes and gets the ellipsis on top, so the result is slightly
    // longer than the limit.
    const std::string exact(kShownAddressBytes, 'a');
    EXPECT_EQ(shown_address(exact), exact);
    const std::string huge = "x:" + std::string(20000, 'b');
    EXPECT_EQ(shown_address(huge), huge.substr(0, kShownAddressBytes) + "…");
}

TEST(DownloadRules, NamesADocumentAfterItsServerOrItsAddress) {
    // A suggested name wins over the address. Without one the last path segment is used, with its
    // query dropped and its escapes decoded: %20 becomes a space and %C3%A7 becomes ç. An address
    // that ends in a slash has no segment left, hence "download".
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"boleto-123.pdf", "https://app.ventarol.com.br/doc?id=1", "boleto-123.pdf"},
        {"", "https://app.ventarol.com.br/boletos/DANFE%20mar%C3%A7o.pdf?v=2", "DANFE março.pdf"},
        {"../x.pdf", "https://app.ventarol.com.br/a.pdf", "x.pdf"},
        {"", "https://app.ventarol.com.br/", "download"},
    };
    for (const auto& [suggested, address, name] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(document_name(suggested, address), name);
    }
}

// The port is dropped and a blob is traced to the origin inside it. An address without a host, or
// one that does not parse, gives an empty string rather than an error.
TEST(DownloadRules, NamesTheHostThatAskedForADownload) {
    EXPECT_EQ(asking_host("https://outro.example/a.bin"), "outro.example");
    EXPECT_EQ(asking_host("blob:https://outro.example:8443/4f1c"), "outro.example");
    EXPECT_EQ(asking_host("data:application/octet-stream,x"), "");
    EXPECT_EQ(asking_host("not an address"), "");
}

TEST(CrashRule, ReloadsOnceThenAsksWhileCrashesFollowSoonAfter) {
    using namespace std::chrono_literals;
    CrashRule rule;
    // Times are passed in rather than read from a clock, so the test needs no waiting.
    const CrashRule::Clock::time_point start{};
    EXPECT_EQ(rule.crashed(start), CrashAnswer::reload);
    EXPECT_EQ(rule.crashed(start + 5s), CrashAnswer::ask_user);
    EXPECT_EQ(rule.crashed(start + 10s), CrashAnswer::ask_user);
    // The user reloads; a crash soon after that asks again, a later one reloads by itself.
    rule.reloaded_by_user(start + 20s);
    // Ten seconds after the user's reload still counts as soon, so reloaded_by_user starts the
    // span anew just as an automatic reload does.
    EXPECT_EQ(rule.crashed(start + 30s), CrashAnswer::ask_user);
    // The span runs from the last reload, at 20s, not from the last crash, at 30s; from the crash,
    // kSoon would not be over yet. Exactly kSoon after the reload already counts as later. This
    // crash reloads by itself and starts a new span, and the next one comes kSoon plus 1s after
    // it.
    EXPECT_EQ(rule.crashed(start + 20s + CrashRule::kSoon), CrashAnswer::reload);
    EXPECT_EQ(rule.crashed(start + 20s + CrashRule::kSoon * 2 + 1s), CrashAnswer::reload);
}

TEST(DownloadRules, CleansSuggestedNames) {
    // Folders are cut off at slashes and backslashes alike, then leading dots and spaces go, so no
    // hidden file results. Control characters are removed without a replacement: "a\nb\tc\x7f.txt"
    // becomes "abc.txt". A name with nothing left becomes "download".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"relatorio.pdf", "relatorio.pdf"},
        {".bashrc", "bashrc"},
        {"...", "download"},
        {"", "download"},
        {" . .profile ", "profile"},
        {"../../.config/autostart/x.desktop", "x.desktop"},
        {"C:\\Users\\a\\notas.txt", "notas.txt"},
        {"a\nb\tc\x7f.txt", "abc.txt"},
        {"Relatório de março.xlsx", "Relatório de março.xlsx"},
    };
    for (const auto& [suggested, name] : cases) {
        SCOPED_TRACE(suggested);
        EXPECT_EQ(download_file_name(suggested), name);
    }
}

// Every road that names a file takes the one cleaner: the name a server suggests for a download
// (Content-Disposition, as the engine hands it on), the last segment of a download's address, and
// the name of the PDF the window shows, which the notice bar shows and under which both the
// viewer's save and "Salvar" write it. No control character and no character that reorders the
// text survives, so the name shown, extension included, is the one written.
TEST(DownloadRules, EveryRoadNamesFilesWithoutControlOrReorderingCharacters) {
    // Selects the call under test: content_disposition cleans the suggestion alone, address goes
    // through document_name without a suggestion, and pdf gives document_name both.
    enum class Road { content_disposition, address, pdf };
    struct Case {
        Road road;
        std::string suggested;
        std::string address;
        std::string name;
    };
    const std::string site = "https://app.ventarol.com.br";
    // Removed characters leave no gap, but bytes that are not valid UTF-8 become U+FFFD, one for
    // \xFF and one for \xC3. Percent escapes are decoded before the cleaning; otherwise %E2%80%AE
    // would pass as harmless letters and turn into an override afterwards.
    const std::vector<Case> cases = {
        // A right-to-left override makes "fatura\u202Efdp.sh" read as "faturahs.pdf".
        {Road::content_disposition, "fatura\u202Efdp.sh", "", "faturafdp.sh"},
        {Road::content_disposition, "doc\xC2\x9B[31m-x.pdf", "", "doc[31m-x.pdf"},
        {Road::content_disposition, "\xC2\x85nota\xC2\x80\xC2\x9F.pdf", "", "nota.pdf"},
        {Road::content_disposition, "\u2067relatorio\u2069.pdf\u2066\u2068", "", "relatorio.pdf"},
        {Road::content_disposition, "a\u200Eb\u200Fc\u061C.txt", "", "abc.txt"},
        {Road::content_disposition, "x\u202Ay\u202By\u202Cz\u202D.pdf", "", "xyyz.pdf"},
        // What is left after the cleaning is trimmed: no hidden file behind a formatting mark.
        {Road::content_disposition, "\u202E.bashrc", "", "bashrc"},
        {Road::content_disposition, "\u200F\u202E", "", "download"},
        // Neighbours of the removed ranges stay: no-break spaces, Arabic letters.
        {Road::content_disposition, "a\u00A0b\u202Fc.pdf", "", "a\u00A0b\u202Fc.pdf"},
        {Road::content_disposition, "\u0641\u0627\u062A\u0648\u0631\u0629.pdf", "",
         "\u0641\u0627\u062A\u0648\u0631\u0629.pdf"},
        {Road::content_disposition, "conta\xFF\xC3.pdf", "", "conta\uFFFD\uFFFD.pdf"},
        {Road::address, "", site + "/x/doc-c1%C2%9B31m-fatura%E2%80%AEfdp.sh",
         "doc-c131m-faturafdp.sh"},
        {Road::address, "", site + "/x/%E2%81%A6boleto%E2%81%A9%E2%80%8F.pdf", "boleto.pdf"},
        {Road::address, "", site + "/x/conta%FF%0A.pdf", "conta\uFFFD.pdf"},
        {Road::pdf, "", site + "/x/doc-c1%C2%9B31m-fatura%E2%80%AEfdp.sh",
         "doc-c131m-faturafdp.sh"},
        {Road::pdf, "boleto\u202Efdp.exe", site + "/boleto.pdf", "boletofdp.exe"},
        {Road::pdf, "\u2066\u2069", site + "/x/%C2%9B", "download"},
    };
    for (const auto& [road, suggested, address, name] : cases) {
        SCOPED_TRACE(suggested + address);
        switch (road) {
            case Road::content_disposition:
                EXPECT_EQ(download_file_name(suggested), name);
                break;
            case Road::address:
                EXPECT_EQ(document_name("", address), name);
                break;
            case Road::pdf:
                EXPECT_EQ(document_name(suggested, address), name);
                break;
        }
    }
}

TEST(DownloadRules, CutsLongNamesOnACharacterBoundaryKeepingTheExtension) {
    std::string long_name;
    for (int i = 0; i < 150; ++i) {
        long_name += "ç";  // two bytes each
    }
    // The input is 150 times 2 bytes plus 4 for ".pdf", 304 in all. A cut inside a ç would leave
    // half a character before the extension, and the ends_with check below would fail.
    const auto name = download_file_name(long_name + ".pdf");
    // The size may stay below the limit, since stopping at a whole two-byte character can leave a
    // byte unused.
    EXPECT_LE(name.size(), kMaxNameBytes);
    EXPECT_TRUE(name.ends_with("ç.pdf")) << name;
}

// The number goes before the last dot, so dados.tar.gz becomes "dados.tar (3).gz"; a name without
// a dot gets it at the end.
TEST(DownloadRules, NumbersNamesThatAreTaken) {
    EXPECT_EQ(numbered_name("relatorio.pdf", 1), "relatorio (1).pdf");
    EXPECT_EQ(numbered_name("LEIAME", 2), "LEIAME (2)");
    EXPECT_EQ(numbered_name("dados.tar.gz", 3), "dados.tar (3).gz");

    const std::set<std::filesystem::path> existing = {"/d/relatorio.pdf", "/d/relatorio (1).pdf",
                                                      "/d/relatorio (3).pdf"};
    const auto taken = [&](const std::filesystem::path& p) { return existing.contains(p); };
    // The plain name and (1) are taken, so the first gap, 2, is used even though 3 exists.
    EXPECT_EQ(free_path("/d", "relatorio.pdf", taken), "/d/relatorio (2).pdf");
    EXPECT_EQ(free_path("/d", "outro.pdf", taken), "/d/outro.pdf");
}

// The folder the sandbox grants and the downloads write to: the desktop's setting only when it
// is a folder inside the home folder, else ~/Downloads.
TEST(DownloadRules, TheDownloadFolderIsTheDesktopsOneInsideTheHomeOrDownloads) {
    const std::filesystem::path home{"/home/ana"};
    struct Case {
        std::string what;
        std::optional<std::string> from_environment;
        std::optional<std::string> from_user_dirs;
        std::filesystem::path folder;
    };
    // An empty setting counts as not set, but a filled variable that can't be used does not fall
    // back to the entry: /home/ana with the entry /home/ana/Baixados gives Downloads. Detours are
    // resolved before comparing, so /home/ana/x/.. is the home itself. The comparison goes by
    // whole path parts, which keeps /home/anabela outside /home/ana.
    const std::vector<Case> cases = {
        {"no setting", std::nullopt, std::nullopt, "/home/ana/Downloads"},
        {"empty settings", "", "", "/home/ana/Downloads"},
        {"the user-dirs entry", std::nullopt, "/home/ana/Transferências",
         "/home/ana/Transferências"},
        {"the variable before the entry", "/home/ana/Baixados", "/home/ana/Transferências",
         "/home/ana/Baixados"},
        {"an empty variable leaves the entry", "", "/home/ana/Baixados", "/home/ana/Baixados"},
        {"a trailing separator", std::nullopt, "/home/ana/Baixados/", "/home/ana/Baixados"},
        {"a folder deeper inside", std::nullopt, "/home/ana/a/b", "/home/ana/a/b"},
        // What user-dirs holds once the download folder was removed: XDG_DOWNLOAD_DIR="$HOME/".
        {"the home folder with a separator", std::nullopt, "/home/ana/", "/home/ana/Downloads"},
        {"the home folder", std::nullopt, "/home/ana", "/home/ana/Downloads"},
        {"the home folder by a detour", std::nullopt, "/home/ana/x/..", "/home/ana/Downloads"},
        {"the home folder from the variable", "/home/ana", "/home/ana/Baixados",
         "/home/ana/Downloads"},
        {"the root", std::nullopt, "/", "/home/ana/Downloads"},
        {"a relative entry", std::nullopt, "Downloads", "/home/ana/Downloads"},
        {"a relative variable", "relativa", std::nullopt, "/home/ana/Downloads"},
        {"outside the home", std::nullopt, "/srv/baixados", "/home/ana/Downloads"},
        {"outside by a detour", std::nullopt, "/home/ana/../bia/Downloads", "/home/ana/Downloads"},
        {"a name that starts as the home's", "/home/anabela", std::nullopt, "/home/ana/Downloads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(download_folder(c.from_environment, c.from_user_dirs, home), c.folder);
    }
    EXPECT_EQ(download_folder(std::nullopt, "/home/ana/", "/home/ana/"), "/home/ana/Downloads")
        << "a home folder given with a separator";
}

TEST(DownloadRules, APagesOwnDownloadsHaveItsOrigin) {
    const std::string page = "https://app.ventarol.com.br/relatorios";
    const std::string local = "ventarol://localhost/index.html";
    // Scheme, host and port must all match, with a blob judged by the origin inside it. An opaque
    // blob:null, a blob nested in a blob, a data: address and an about:blank page have no origin
    // to match, so they give false.
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"https://app.ventarol.com.br/arquivo.pdf", page, true},
        {"blob:https://app.ventarol.com.br/0f6c1a2e-7d1b-4c55-9f0e-3b1f2a9d8c71", page, true},
        {"ventarol://localhost/arquivo.txt", local, true},
        {"https://app.ventarol.com.br:8443/arquivo.pdf", page, false},
        {"http://app.ventarol.com.br/arquivo.pdf", page, false},
        {"https://outro.example.org/arquivo.pdf", page, false},
        {"blob:https://outro.example.org/0f6c1a2e-7d1b-4c55-9f0e-3b1f2a9d8c71", page, false},
        {"blob:null/0f6c1a2e", page, false},
        {"blob:blob:https://app.ventarol.com.br/x", page, false},
        {"data:application/pdf;base64,JVBERi0=", page, false},
        {"https://app.ventarol.com.br/arquivo.pdf", "about:blank", false},
    };
    for (const auto& [download, shown, same] : cases) {
        SCOPED_TRACE(download + " on " + shown);
        const auto download_url = base::Url::parse(download);
        const auto page_url = base::Url::parse(shown);
        // Both addresses are read through the parse results on the next line, so an address that
        // fails to parse has to end the test here.
        ASSERT_TRUE(download_url && page_url);
        EXPECT_EQ(same_origin_download(*download_url, *page_url), same);
    }
}

// The word before the first semicolon is compared as a whole, ignoring case and surrounding
// spaces, so "attachments" does not match.
TEST(DownloadRules, TellsAttachments) {
    EXPECT_TRUE(is_attachment("attachment"));
    EXPECT_TRUE(is_attachment("Attachment; filename=\"a.pdf\""));
    EXPECT_TRUE(is_attachment(" attachment ;filename=a"));
    EXPECT_FALSE(is_attachment("inline; filename=\"a.pdf\""));
    EXPECT_FALSE(is_attachment("attachments"));
    EXPECT_FALSE(is_attachment(""));
}

}  // namespace
}  // namespace ventarol::shell
