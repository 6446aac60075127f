/*
 * Builds the complete application context from the packaged content and two page scripts, then
 * checks each part of the result. The fixture holds the context and the tests read it through a
 * const accessor. Expected values that depend on the site host or update key are derived from the
 * build configuration, so those checks follow a change of host. The public key and the icon are
 * examined by content: the key is decoded down to its bytes and the icon is sampled pixel by
 * pixel.
 */
#include "settings/context.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ranges>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "settings/build_config.hpp"
#include "settings/product.hpp"

namespace ventarol::settings {
namespace {

class ContextTest : public testing::Test {
  protected:
    const ApplicationContext& context() const { return context_; }

  private:
    // GoogleTest constructs a new fixture for each test, so each one gets its own context and
    // nothing carries over.
    const ApplicationContext context_ = build_context(PackagedContent::make(), {"um", "dois"});
};

// The site host's labels in reverse order, then "desktop".
std::string identifier_for(std::string_view host) {
    // The labels are views into host and are copied into the result before the function returns.
    // For example, "app.example.org" splits into three labels and gives "org.example.app.desktop".
    std::vector<std::string_view> labels;
    for (auto label : host | std::views::split('.')) {
        labels.emplace_back(label.begin(), label.end());
    }
    std::string id;
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
        id += std::string{*it} + ".";
    }
    return id + "desktop";
}

TEST_F(ContextTest, SettingsRecord) {
    const Settings& s = context().settings;
    EXPECT_EQ(s.product_name, "Ventarol");
    EXPECT_EQ(s.version, "1.0.3");
    EXPECT_EQ(s.identifier, identifier_for(build_config::kSiteHost));
    EXPECT_EQ(s.content_location, "../dist");
    EXPECT_TRUE(s.declared_windows.empty());
    EXPECT_TRUE(s.global_bridge);
    EXPECT_EQ(s.content_security_policy, std::nullopt);
    EXPECT_EQ(s.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                        "icons/128x128@2x.png", "icons/icon.ico"}));
    // The product tag is fixed text, but in this release it names the same product and version.
    EXPECT_EQ(kProductTag, s.product_name + "Desktop/" + s.version);
}

TEST_F(ContextTest, UpdaterSettingsHaveTheirKeysInOrderAndNothingElse) {
    const ComponentSettings& components = context().settings.components;
    // Together with the check for "updater" below, a size of one rules out settings for any other
    // component.
    ASSERT_EQ(components.size(), 1u);
    ASSERT_TRUE(components.contains("updater"));

    const std::string endpoint =
        "https://" + std::string{build_config::kSiteHost} + "/desktop/latest.json";
    EXPECT_EQ(build_config::kUpdateEndpoint, endpoint);
    // Comparing the dumped text, not single values, also fixes the key order and fails on an
    // additional key.
    EXPECT_EQ(context().settings.updater().dump(), R"({"endpoints":[")" + endpoint +
                                                       R"("],"pubkey":")" +
                                                       std::string{build_config::kUpdatePubkey} +
                                                       R"(","windows":{"installMode":"passive"}})");
}

TEST_F(ContextTest, PublicKeyIsAMinisignKeyFileWhoseCommentNamesItsKeyId) {
    const auto decoded =
        base::base64_decode(context().settings.updater()["pubkey"].get<std::string>());
    ASSERT_TRUE(decoded);
    const std::string file(decoded->begin(), decoded->end());
    // The file is two lines of 56 characters, each ended by a newline: 56 + 1 + 56 + 1 = 114. The
    // offsets used below rest on this layout.
    ASSERT_EQ(file.size(), 114u);
    ASSERT_EQ(file[56], '\n');
    ASSERT_EQ(file[113], '\n');

    const std::string comment = file.substr(0, 56);
    const std::string prefix = "untrusted comment: minisign public key: ";
    ASSERT_TRUE(comment.starts_with(prefix)) << comment;
    // The prefix takes 40 of the line's 56 characters, which leaves 16 hexadecimal digits for an
    // eight-byte key id.
    const std::string key_id_text = comment.substr(prefix.size());
    ASSERT_EQ(key_id_text.size(), 16u);
    EXPECT_TRUE(std::ranges::all_of(key_id_text, [](char c) {
        // The cast is needed because std::isdigit has undefined behaviour for negative char
        // values.
        return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
    }));

    // The second line starts at offset 57. Its 56 base64 characters decode to 42 bytes: two for
    // the algorithm, eight for the key id and 32 for the key.
    const auto record = base::base64_decode(file.substr(57, 56));
    ASSERT_TRUE(record);
    ASSERT_EQ(record->size(), 42u);
    EXPECT_EQ((*record)[0], 'E');
    EXPECT_EQ((*record)[1], 'd');
    std::string reversed_id;
    // The id is stored with its lowest byte first but written with the highest first, so bytes 9
    // down to 2 are read. Stored bytes 01 02 03 04 05 06 07 08 give "0807060504030201".
    for (int i = 9; i >= 2; --i) {
        // Two digits and the terminating null.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", (*record)[static_cast<std::size_t>(i)]);
        reversed_id += hex;
    }
    EXPECT_EQ(key_id_text, reversed_id);
}

TEST_F(ContextTest, PackageInformation) {
    const PackageInfo& info = context().package_info;
    EXPECT_EQ(info.name, "Ventarol");
    EXPECT_EQ(info.version, (base::Version{1, 0, 3, {}, {}}));
    EXPECT_EQ(info.version.to_string(), "1.0.3");
    EXPECT_EQ(info.authors, "");
    EXPECT_EQ(info.description, "Ventarol para Windows");
    EXPECT_EQ(info.package_name, "ventarol");
}

TEST_F(ContextTest, DefaultWindowIconIsTheProgramIconInRgba) {
    ASSERT_TRUE(context().default_window_icon);
    const WindowIcon& icon = *context().default_window_icon;
    ASSERT_EQ(icon.width, 32u);
    ASSERT_EQ(icon.height, 32u);
    // Must hold before pixel() is used, because the lambda indexes the buffer without a bounds
    // check.
    ASSERT_EQ(icon.rgba.size(), 32u * 32u * 4u);

    const auto pixel = [&](std::size_t x, std::size_t y) {
        // Rows are stored from the top, with four bytes per pixel. Pixel (16, 4) starts at (4 * 32
        // + 16) * 4 = 576.
        const std::size_t i = (y * 32 + x) * 4;
        return std::vector<std::uint8_t>(icon.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                                         icon.rgba.begin() + static_cast<std::ptrdiff_t>(i + 4));
    };
    // A transparent corner and the dark background (#040D20) above the "V".
    EXPECT_EQ(pixel(0, 0)[3], 0);
    EXPECT_EQ(pixel(16, 4), (std::vector<std::uint8_t>{0x04, 0x0d, 0x20, 0xff}));
}

TEST_F(ContextTest, HoldsThePackagedContentAndThePolicyForTheSiteHost) {
    EXPECT_EQ(context().packaged_content.resolve("/"), "/index.html");

    // The path "/x" is arbitrary: the grant covers the whole host. The other URL differs in its
    // host alone, so its refusal below is due to that.
    const auto page = base::Url::parse("https://" + std::string{build_config::kSiteHost} + "/x");
    ASSERT_TRUE(page);
    const auto other = base::Url::parse("https://example.com/x");
    ASSERT_TRUE(other);
    const AccessPolicy& policy = context().access_policy;
    EXPECT_TRUE(policy.judge("versao_app", "main", "main", Origin::make_local()));
    EXPECT_TRUE(policy.judge("versao_app", "main", "main", Origin::make_remote(*page)));
    EXPECT_FALSE(policy.judge("versao_app", "main", "main", Origin::make_remote(*other)));
}

}  // namespace
}  // namespace ventarol::settings

namespace ventarol::settings {
namespace {

// The page scripts handed to it, in their order.
TEST_F(ContextTest, CarriesThePageScriptsItIsGiven) {
    EXPECT_EQ(context().page_scripts, (std::vector<std::string>{"um", "dois"}));
}

}  // namespace
}  // namespace ventarol::settings
