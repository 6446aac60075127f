/*
 * Downloads update packages from a local test server and compares bytes, progress reports, headers
 * and error texts. Each test gives the server a table of routes, builds an update that points at
 * one of them, and runs the download to its end on the fixture's loop and thread pool. The last
 * test signs packages with minisign and uses the download that also verifies. Several tests list
 * the temporary folder before and after, because the package must not be written there.
 */
#include "update/download.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "base/async/task.hpp"
#include "base/async/thread_pool.hpp"
#include "base/base64.hpp"
#include "http/io_loop.hpp"
#include "test_support/environment.hpp"
#include "test_support/test_server.hpp"

namespace ventarol::update {
namespace {

namespace fs = std::filesystem;
using test_support::TestServer;

// The same pattern as the server's generated bodies. Since 251 does not divide the piece size of
// 40000, a lost or swapped piece shows: offset 40000 holds 91, not 0.
std::vector<std::uint8_t> generated(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    }
    return bytes;
}

struct Observed {
    // The length of each stretch and the announced total, which is empty where the response gave
    // no usable length.
    std::vector<std::pair<std::size_t, std::optional<std::uint64_t>>> progress;
    // A count and not a flag, so that a second call would be noticed.
    int finished = 0;
};

class DownloadTest : public ::testing::Test {
  protected:
    // The temporary folder, where an installer would be written, is one of the test's own and
    // gains nothing from a download: the package stays in memory.
    void SetUp() override { tmp_ = std::make_unique<test_support::TemporaryFolder>(); }
    void TearDown() override { tmp_.reset(); }
    // The test server keeps its own folder there too, made before the download starts.
    std::vector<fs::path> written() const {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(tmp_->path())) {
            entries.push_back(entry.path());
        }
        // Directory order is unspecified; only sorted lists can be compared before and after.
        std::ranges::sort(entries);
        return entries;
    }

    // The current version shows up in the User-Agent header, and ca_file lets the client accept
    // the test server's certificate.
    AvailableUpdate update_for(const TestServer& server, std::string_view path) {
        AvailableUpdate update;
        update.currentVersion = "1.0.3";
        update.version = "1.0.4";
        update.download_url = base::Url::parse(server.url(path)).value();
        update.request.ca_file = server.ca_file();
        return update;
    }

    // Blocks until the download has ended, which is why the callbacks may refer to the caller's
    // observed.
    base::Result<PackageBuffer> download(const AvailableUpdate& update, Observed& observed,
                                         std::size_t limit = PackageBuffer::kDefaultLimit) {
        return base::async::block_on(download_package(
            loop_, update,
            [&](std::size_t length, std::optional<std::uint64_t> total) {
                observed.progress.emplace_back(length, total);
            },
            [&] { ++observed.finished; }, limit));
    }

    std::unique_ptr<test_support::TemporaryFolder> tmp_;
    // Declared before the loop that uses it, so it is built first and destroyed after it.
    base::async::ThreadPool pool_{2};
    http::IoLoop loop_{pool_};
};

TEST_F(DownloadTest, ReceivesTheWholeBodyWithItsHeadersAndReportsProgress) {
    // 300000 bytes in pieces of 40000 make seven full pieces and one of 20000.
    TestServer server(nlohmann::json{{"/pkg", {{"body_size", 300000}, {"piece_size", 40000}}}});
    Observed observed;
    const auto before = written();

    auto package = download(update_for(server, "/pkg"), observed);

    ASSERT_TRUE(package.has_value()) << package.error().text;
    EXPECT_TRUE(std::ranges::equal(package->span(), generated(300000)));
    EXPECT_EQ(observed.finished, 1);
    // Progress comes in stretches of the body as they land; how many depends on how the pieces
    // meet the reader's wake-ups, so only their sum is fixed.
    ASSERT_FALSE(observed.progress.empty());
    std::size_t sum = 0;
    for (const auto& [length, total] : observed.progress) {
        EXPECT_GT(length, 0u);
        sum += length;
        EXPECT_EQ(total, 300000u);
    }
    EXPECT_EQ(sum, 300000u);
    EXPECT_EQ(written(), before);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "GET");
    EXPECT_EQ(TestServer::header(requests[0], "Accept"), "application/octet-stream");
    EXPECT_EQ(TestServer::header(requests[0], "User-Agent"), "ventarol-updater/1.0.3");
}

// The default Accept gives way when the update brings its own, and the names are matched without
// regard to case: the lower-case accept replaces it.
TEST_F(DownloadTest, ExtraHeadersAreSentAndAnAcceptAmongThemWins) {
    TestServer server(nlohmann::json{{"/pkg", {{"body", "MZ"}}}});
    AvailableUpdate update = update_for(server, "/pkg");
    update.request.headers = {{"accept", "application/x-msdownload"}, {"X-Extra", "1"}};
    Observed observed;
    ASSERT_TRUE(download(update, observed).has_value());
    const auto request = server.requests().at(0);
    EXPECT_EQ(TestServer::header(request, "Accept"), "application/x-msdownload");
    EXPECT_EQ(TestServer::header(request, "X-Extra"), "1");
    // Counts the raw names, because a lookup by name would not show a default sent beside the
    // extra one.
    int accepts = 0;
    for (const auto& header : request["headers"]) {
        accepts +=
            header[0].get<std::string>() == "accept" || header[0].get<std::string>() == "Accept";
    }
    EXPECT_EQ(accepts, 1);
}

// 200 and 299 are the ends of the accepted range, and 300 is already refused. A status without a
// known phrase, such as 599, gets a placeholder in the text. On failure the finished callback
// stays uncalled.
TEST_F(DownloadTest, StatusDecidesSuccessAndFailuresNameTheStatus) {
    const std::vector<std::pair<int, std::optional<std::string>>> cases = {
        {200, std::nullopt},
        {299, std::nullopt},
        {404, "`Download request failed with status: 404 Not Found`"},
        {300, "`Download request failed with status: 300 Multiple Choices`"},
        {500, "`Download request failed with status: 500 Internal Server Error`"},
        {599, "`Download request failed with status: 599 <unknown status code>`"},
    };
    for (const auto& [status, text] : cases) {
        TestServer server(nlohmann::json{{"/pkg", {{"status", status}, {"body", "MZ body"}}}});
        Observed observed;
        const auto before = written();
        auto package = download(update_for(server, "/pkg"), observed);
        if (text) {
            ASSERT_FALSE(package.has_value()) << status;
            EXPECT_EQ(package.error().text, *text);
            EXPECT_EQ(observed.finished, 0);
        } else {
            ASSERT_TRUE(package.has_value()) << status << package.error().text;
            EXPECT_EQ(package->size(), 7u);
        }
        EXPECT_EQ(written(), before) << status;
    }
}

TEST_F(DownloadTest, MissingOrUnusableContentLengthStillDownloads) {
    // Each row pairs a route with the expected total. 5000abc counts as no length at all rather
    // than as 5000, while a leading plus sign is accepted. A missing total does not keep the body
    // from arriving whole.
    const std::vector<std::pair<nlohmann::json, nlohmann::json>> cases = {
        {{{"body_size", 5000}, {"content_length", nullptr}}, nullptr},
        {{{"body_size", 5000}, {"chunked", true}}, nullptr},
        // The HTTP client fails values that do not begin with a digit; this one reaches us.
        {{{"body_size", 5000}, {"content_length", "5000abc"}}, nullptr},
        {{{"body_size", 5000}, {"content_length", "+5000"}}, 5000},
    };
    for (const auto& [route, total] : cases) {
        TestServer server(nlohmann::json{{"/pkg", route}});
        Observed observed;
        auto package = download(update_for(server, "/pkg"), observed);
        ASSERT_TRUE(package.has_value()) << route.dump() << package.error().text;
        EXPECT_TRUE(std::ranges::equal(package->span(), generated(5000))) << route.dump();
        ASSERT_FALSE(observed.progress.empty());
        // A JSON null in the table stands for an empty total.
        const std::optional<std::uint64_t> expected =
            total.is_null() ? std::nullopt : std::optional(total.get<std::uint64_t>());
        EXPECT_EQ(observed.progress.front().second, expected) << route.dump();
        EXPECT_EQ(observed.finished, 1);
    }
}

TEST_F(DownloadTest, BodyFailuresAndOversizedPackagesFail) {
    // The first route breaks off after 30000 of 100000 bytes; the second sends 3 MiB against the
    // limit of 2 MiB passed below.
    TestServer server(nlohmann::json{{"/cut", {{"body_size", 100000}, {"truncate_at", 30000}}},
                                     {"/big", {{"body_size", 3 << 20}}}});
    {
        Observed observed;
        auto package = download(update_for(server, "/cut"), observed);
        ASSERT_FALSE(package.has_value());
        EXPECT_EQ(package.error().text,
                  "request or response body error for url (" + server.url("/cut") + ")");
        EXPECT_EQ(observed.finished, 0);
    }
    {
        Observed observed;
        // 2 << 20 is 2097152 bytes, and the message names this limit in MiB, not the size of the
        // package.
        auto package = download(update_for(server, "/big"), observed, 2 << 20);
        ASSERT_FALSE(package.has_value());
        EXPECT_EQ(package.error().text, "the update package is larger than 2 MiB");
        EXPECT_EQ(observed.finished, 0);
    }
}

TEST_F(DownloadTest, ClientFailuresPassThrough) {
    TestServer server(nlohmann::json{{"/pkg", {{"body", "MZ"}}}});
    Observed observed;
    AvailableUpdate update = update_for(server, "/pkg");
    // This address fails before a response exists, so the expected text speaks of sending the
    // request, not of a status or body, and the client's wording is kept.
    update.download_url = base::Url::parse(server.url("/pkg", "self_signed")).value();
    auto package = download(update, observed);
    ASSERT_FALSE(package.has_value());
    EXPECT_EQ(package.error().text,
              "error sending request for url (" + server.url("/pkg", "self_signed") + ")");
}

// Signs `package` with a throwaway key made by minisign in `dir`; returns the Base64 texts of the
// public-key file and of the signature file (pre-hashed, or legacy with "-l").
std::pair<std::string, std::string> signed_by_minisign(const fs::path& dir,
                                                       const std::vector<std::uint8_t>& package,
                                                       const std::string& options) {
    // Encodes the whole file, comment lines included, since the update carries the signature file
    // as one Base64 text.
    const auto base64_of_file = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        return base::base64_encode(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the package is on disk before
    // minisign reads it.
    std::ofstream(dir / "package", std::ios::binary)
        .write(reinterpret_cast<const char*>(package.data()),
               static_cast<std::streamsize>(package.size()));
    const std::string d = dir.string();
    // -W makes a key without a password, so none is asked for. The key must exist before the
    // second command signs with it, and minisign must be installed on the machine. The quotes keep
    // paths with blanks in one piece.
    const std::string command = "minisign -G -W -f -p '" + d + "/key.pub' -s '" + d +
                                "/key.sec' && minisign -S " + options + " -s '" + d +
                                "/key.sec' -m '" + d + "/package' -t version:1.0.4";
    EXPECT_EQ(std::system((command + " </dev/null >/dev/null 2>&1").c_str()), 0);
    return {base64_of_file(dir / "key.pub"), base64_of_file(dir / "package.minisig")};
}

// The install road's download with its signature check: both kinds of signature pass over a body
// that arrives in pieces; faults come out in the order download, then signature.
TEST_F(DownloadTest, VerifiedDownloadChecksTheSignatureOfWhatArrived) {
    // The body of /short is the signed package without its last byte, a small change that the
    // check has to notice.
    TestServer server(nlohmann::json{{"/pkg", {{"body_size", 300000}, {"piece_size", 40000}}},
                                     {"/short", {{"body_size", 299999}}},
                                     {"/missing", {{"status", 404}, {"body", "no"}}}});
    // Separate folders keep the second key from overwriting the first.
    const auto [key, hashed] = signed_by_minisign(tmp_->path() / "hashed", generated(300000), "");
    const auto [legacy_key, legacy] =
        signed_by_minisign(tmp_->path() / "legacy", generated(300000), "-l");
    // Listed only now, because signing leaves its folders in the same temporary folder.
    const auto before = written();

    struct Case {
        std::string path;
        std::string signature;
        std::string key;
        std::string error;  // empty: the package is accepted
    };
    // A key that does not belong to the signature is reported differently from changed content. In
    // "not base64!" the blank, byte 32, is at offset 3. The last row has two faults, a 404 and an
    // unreadable signature, and the download error must win.
    const Case cases[] = {
        {"/pkg", hashed, key, ""},
        {"/pkg", legacy, legacy_key, ""},
        {"/short", hashed, key, "The signature verification failed"},
        {"/short", legacy, legacy_key, "The signature verification failed"},
        {"/pkg", hashed, legacy_key,
         "The signature was created with a different key than the one provided"},
        {"/pkg", "not base64!", key, "Invalid symbol 32, offset 3."},
        {"/missing", "not base64!", key, "`Download request failed with status: 404 Not Found`"},
    };
    for (const auto& c : cases) {
        AvailableUpdate update = update_for(server, c.path);
        update.signature = c.signature;
        auto package =
            base::async::block_on(download_verified_package(loop_, update, c.key, false));
        if (c.error.empty()) {
            ASSERT_TRUE(package.has_value()) << c.path << ": " << package.error().text;
            EXPECT_TRUE(std::ranges::equal(package->span(), generated(300000)));
        } else {
            ASSERT_FALSE(package.has_value()) << c.path << " " << c.error;
            EXPECT_EQ(package.error().text, c.error) << c.path;
        }
    }
    // Neither acceptance nor refusal may leave a file behind.
    EXPECT_EQ(written(), before);
}

}  // namespace
}  // namespace ventarol::update
