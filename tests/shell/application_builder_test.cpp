/*
 * Checks how the builder assembles an application: it takes a context, lets each registered
 * component validate its settings, and hands the collected parts to a backend function that
 * creates the application. The backends here are lambdas that record or inspect the parts and
 * return a trivial application. One test covers a builder with nothing registered, the other the
 * order of validation and the stop on a failure.
 */
#include <gtest/gtest.h>

#include "shell/application.hpp"
#include "test_support/app_double.hpp"

namespace ventarol::shell {
namespace {

// The unusual return value lets a test tell that build passed back the very object the backend
// made.
class NullApplication final : public Application {
  public:
    int run() override { return 7; }
};

// A context whose only content is the component settings.
settings::ApplicationContext context_with(settings::ComponentSettings components) {
    auto policy = settings::AccessPolicy{{}, {}, {}};
    settings::ApplicationContext context{.settings = {},
                                         .package_info = {},
                                         .default_window_icon = std::nullopt,
                                         .access_policy = std::move(policy),
                                         .packaged_content = settings::PackagedContent{{}},
                                         .page_scripts = {}};
    context.settings.components = std::move(components);
    return context;
}

TEST(ApplicationBuilder, DefaultsHandleNothingAndSetUpNothing) {
    // The parts are moved out of the backend call so that their default handlers can be tried
    // after build has returned.
    std::optional<ApplicationParts> seen;
    auto built = ApplicationBuilder{
        [&](ApplicationParts parts) -> base::Result<std::unique_ptr<Application>> {
            seen.emplace(std::move(parts));
            return std::make_unique<NullApplication>();
        }}.build(context_with({}));
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ((*built)->run(), 7);
    ASSERT_TRUE(seen.has_value());
    CommandCall call{
        "versao_app", "{}",        AppHandle{std::make_shared<test_support::FakeApp>()},
        "main",       Responder{}, {}};
    // False means the call was not handled; the default handler claims no command.
    EXPECT_FALSE(seen->command_handler(call));
    EXPECT_TRUE(seen->setup(AppHandle{std::make_shared<test_support::FakeApp>()}).has_value());
    EXPECT_TRUE(seen->component_settings.empty());
}

TEST(ApplicationBuilder, ComponentsValidateTheirSettingsBeforeTheBackendRuns) {
    const nlohmann::ordered_json updater = {{"endpoints", {"https://x/latest.json"}}};
    std::vector<nlohmann::ordered_json> validated;
    bool backend_ran = false;
    auto builder = ApplicationBuilder{
        [&](ApplicationParts parts) -> base::Result<std::unique_ptr<Application>> {
            backend_ran = true;
            EXPECT_EQ(parts.component_settings.at("updater"), updater);
            // A component without an entry in the context still appears in the parts, with a null
            // value, so at() does not throw.
            EXPECT_TRUE(parts.component_settings.at("absent").is_null());
            return std::make_unique<NullApplication>();
        }};
    builder.component("updater", [&](const nlohmann::ordered_json& config) -> base::Result<void> {
        validated.push_back(config);
        return {};
    });
    builder.component("absent", [&](const nlohmann::ordered_json& config) -> base::Result<void> {
        validated.push_back(config);
        return {};
    });
    // build is called on an rvalue, so the builder is used up by it; the failing case below needs
    // a second one.
    ASSERT_TRUE(std::move(builder).build(context_with({{"updater", updater}})).has_value());
    // The order is that of registration. The nullptr becomes a JSON null, which is what the
    // component without settings was given.
    EXPECT_EQ(validated, (std::vector<nlohmann::ordered_json>{updater, nullptr}));
    EXPECT_TRUE(backend_ran);

    // The flag is shared by both halves of the test and is true by now, so it must be cleared for
    // the last check to mean anything.
    backend_ran = false;
    auto failing =
        ApplicationBuilder{[&](ApplicationParts) -> base::Result<std::unique_ptr<Application>> {
            backend_ran = true;
            return std::make_unique<NullApplication>();
        }};
    failing.component("updater", [](const nlohmann::ordered_json&) -> base::Result<void> {
        return base::fail(
            "The configured updater endpoint must use a secure protocol like `https`.");
    });
    const auto built = std::move(failing).build(context_with({{"updater", updater}}));
    ASSERT_FALSE(built.has_value());
    // The component's error comes out of build word for word, with no prefix added.
    EXPECT_EQ(built.error().text,
              "The configured updater endpoint must use a secure protocol like `https`.");
    EXPECT_FALSE(backend_ran);
}

}  // namespace
}  // namespace ventarol::shell
