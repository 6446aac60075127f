/*
 * Parses updater settings from JSON and checks both the filled fields and the exact text of
 * refusals. Each test goes through UpdaterConfig::from_json, which returns either a config or an
 * error, so success is asserted before a field is read. Complete, minimal and faulty settings are
 * tried in turn.
 */
#include "update/config.hpp"

#include <gtest/gtest.h>

namespace ventarol::update {
namespace {

using Json = nlohmann::ordered_json;

// The key "unknown" must not cause a refusal, and the {{target}} placeholder of the second
// endpoint must get through URL parsing.
TEST(UpdaterConfigTest, ReadsEverySetting) {
    auto config = UpdaterConfig::from_json(Json::parse(R"({
        "endpoints": ["https://a.test/latest.json", "https://b.test/{{target}}/{{current_version}}"],
        "pubkey": "KEY",
        "windows": {"installMode": "quiet", "installerArgs": ["/D=x", "/S"]},
        "requireSignedVersion": true,
        "allowDowngrades": true,
        "unknown": 1
    })"));
    ASSERT_TRUE(config) << config.error().text;
    ASSERT_EQ(config->endpoints.size(), 2u);
    EXPECT_EQ(config->endpoints[0].href(), "https://a.test/latest.json");
    EXPECT_EQ(config->pubkey, "KEY");
    EXPECT_EQ(config->windows.install_mode, InstallMode::quiet);
    EXPECT_EQ(config->windows.installer_args, (std::vector<std::string>{"/D=x", "/S"}));
    EXPECT_TRUE(config->require_signed_version);
    EXPECT_TRUE(config->allow_downgrades);
}

// Only pubkey is given at first, so the rest shows the defaults: no endpoints, passive mode, no
// installer arguments, both flags off. The second input spells the windows keys with dashes, and
// they fill the same fields.
TEST(UpdaterConfigTest, DefaultsAndSecondSpellings) {
    auto minimal = UpdaterConfig::from_json(Json::parse(R"({"pubkey": "K"})"));
    ASSERT_TRUE(minimal) << minimal.error().text;
    EXPECT_TRUE(minimal->endpoints.empty());
    EXPECT_EQ(minimal->windows.install_mode, InstallMode::passive);
    EXPECT_TRUE(minimal->windows.installer_args.empty());
    EXPECT_FALSE(minimal->require_signed_version);
    EXPECT_FALSE(minimal->allow_downgrades);

    auto kebab = UpdaterConfig::from_json(Json::parse(
        R"({"pubkey": "K", "windows": {"install-mode": "basicUi", "installer-args": ["/A"]}})"));
    ASSERT_TRUE(kebab) << kebab.error().text;
    EXPECT_EQ(kebab->windows.install_mode, InstallMode::basic_ui);
    EXPECT_EQ(kebab->windows.installer_args, std::vector<std::string>{"/A"});
}

// One http or ftp endpoint is enough for a refusal, even behind a good https one. An absent pubkey
// and a null one differ: the first is a missing field, the second a wrong type.
TEST(UpdaterConfigTest, RefusesBadSettings) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"endpoints": ["http://a.test/latest.json"], "pubkey": "K"})",
         "The configured updater endpoint must use a secure protocol like `https`."},
        {R"({"endpoints": ["https://a.test/", "ftp://b.test/"], "pubkey": "K"})",
         "The configured updater endpoint must use a secure protocol like `https`."},
        {R"({"endpoints": "https://a.test/", "pubkey": "K"})",
         "invalid type: string \"https://a.test/\", expected a sequence"},
        {R"({"endpoints": [5], "pubkey": "K"})", "invalid type: integer `5`, expected a string"},
        {R"({"endpoints": []})", "missing field `pubkey`"},
        {R"({"pubkey": null})", "invalid type: null, expected a string"},
        {R"({"pubkey": "K", "windows": {"installMode": "silent"}})",
         "unknown variant `silent`, expected one of `basicUi`, `quiet`, `passive`"},
        {R"({"pubkey": "K", "windows": {"installerArgs": [true]}})",
         "invalid type: boolean `true`, expected a string"},
        {R"({"pubkey": "K", "allowDowngrades": "yes"})",
         "invalid type: string \"yes\", expected a boolean"},
        {R"([])", "invalid type: sequence, expected a map"},
    };
    for (const auto& [settings, text] : cases) {
        auto config = UpdaterConfig::from_json(Json::parse(settings));
        ASSERT_FALSE(config) << settings;
        EXPECT_EQ(config.error().text, text) << settings;
    }

    // The URL parser's own error must come through unchanged, so the expectation is taken from the
    // parser and not written out here.
    auto bad_url =
        UpdaterConfig::from_json(Json::parse(R"({"endpoints": ["no url"], "pubkey": "K"})"));
    ASSERT_FALSE(bad_url);
    EXPECT_EQ(bad_url.error(), base::Url::parse("no url").error());
}

}  // namespace
}  // namespace ventarol::update
