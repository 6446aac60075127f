/*
 * Checks how a requested path is mapped to a stored key and how the bytes under that key are
 * served. The content built into the program is compared with the start page on disk, while small
 * hand-made tables exercise the lookup order and the failures. resolve only picks a key; serve
 * also decompresses the bytes, so it can fail where resolve succeeds.
 */
#include "settings/packaged_content.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "settings/build_config.hpp"

namespace ventarol::settings {
namespace {

// Binary mode keeps the line endings as they are, so the comparison is byte for byte. A file that
// cannot be opened gives an empty string, which the caller checks for.
std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string text_of(const Asset& asset) {
    return {asset.bytes.begin(), asset.bytes.end()};
}

TEST(PackagedContent, EveryPathGetsTheStartPage) {
    const PackagedContent content = PackagedContent::make();
    const std::string page = read_file(VENTAROL_START_PAGE);
    ASSERT_FALSE(page.empty());

    for (const char* path : {"/", "/index.html", "/index.html?x#y", "/anything", "/a/", "",
                             "index.html", "?q=1", "#top", "/deep/path/file.js"}) {
        EXPECT_EQ(content.resolve(path), "/index.html") << path;
        const std::optional<Asset> asset = content.serve(path);
        ASSERT_TRUE(asset) << path;
        EXPECT_EQ(asset->mime_type, "text/html") << path;
        EXPECT_EQ(text_of(*asset), page) << path;
    }
}

TEST(PackagedContent, ThePageCarriesItsTextsAndTheSiteHost) {
    // text_of copies the bytes into a string, so the page outlives the temporary content object.
    const std::string page = text_of(*PackagedContent::make().serve("/"));
    const std::string origin = "https://" + std::string{build_config::kSiteHost};

    for (const std::string& part : {
             std::string{"<!DOCTYPE html>"},
             std::string{"<html lang=\"pt-BR\">"},
             std::string{"<meta charset=\"utf-8\">"},
             std::string{"<title>Ventarol</title>"},
             std::string{"<h1>V<span>entarol</span></h1>"},
             std::string{"<p id=\"status\">Conectando\u2026</p>"},
             std::string{"<button id=\"retry\" hidden>Tentar de novo</button>"},
             std::string{"Sem conex\u00e3o com a internet."},
             "'" + origin + "'",
             std::string{"'/favicon.svg'"},
             std::string{"'/entrar'"},
         }) {
        EXPECT_NE(page.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(page.find('@'), std::string::npos) << "a placeholder was left unfilled";
}

TEST(PackagedContent, ResolutionTriesPathThenHtmlThenIndexThenTheStartPage) {
    // One byte is enough for each entry because this test calls resolve alone, which never
    // decompresses anything.
    const std::array<std::uint8_t, 1> none{};
    const PackagedContent content{PackagedContent::Table{
        {"/a", none},
        {"/a.html", none},
        {"/a/index.html", none},
        {"/b.html", none},
        {"/c/index.html", none},
        {"/index.html", none},
    }};

    // For "/b?next=/a" the query is cut first, then "/b" is missing and "/b.html" is found. "/c/"
    // loses its slash, finds neither "/c" nor "/c.html", and ends at "/c/index.html". "/a" shows
    // that an exact key beats the two longer forms.
    const struct {
        const char* path;
        const char* key;
    } cases[] = {
        {"/a", "/a"},
        {"/b", "/b.html"},
        {"b", "/b.html"},
        {"/b?next=/a", "/b.html"},
        {"/b#/a", "/b.html"},
        {"/c", "/c/index.html"},
        {"/c/", "/c/index.html"},
        {"/a//", "/index.html"},  // only one trailing slash is dropped
        {"/missing", "/index.html"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(content.resolve(c.path), c.key) << c.path;
    }
}

TEST(PackagedContent, WithoutAStartPageUnknownPathsAreNotFound) {
    const std::array<std::uint8_t, 1> none{};
    const PackagedContent content{PackagedContent::Table{{"/about.html", none}}};

    EXPECT_EQ(content.resolve("/about"), "/about.html");
    // With no "/index.html" in the table the last fallback is missing as well, so the lookup ends
    // empty.
    EXPECT_EQ(content.resolve("/"), std::nullopt);
    EXPECT_EQ(content.serve("/other"), std::nullopt);
}

TEST(PackagedContent, StoredBytesThatDoNotDecompressAreNotServed) {
    const std::array<std::uint8_t, 4> garbage{0xff, 0xff, 0xff, 0xff};
    const PackagedContent content{PackagedContent::Table{{"/index.html", garbage}}};

    // The key exists, so the lookup succeeds; the failure appears when serve tries to decompress
    // the bytes.
    EXPECT_EQ(content.resolve("/"), "/index.html");
    EXPECT_EQ(content.serve("/"), std::nullopt);
}

}  // namespace
}  // namespace ventarol::settings
