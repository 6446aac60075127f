// The updater made for one page command call: an application without the updater component
// fails the call with a text instead of ending the program.

#include "commands/updater_construction.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "test_support/app_double.hpp"

namespace ventarol::commands {
namespace {

class AppWithoutUpdater final : public test_support::FakeApp {
  public:
    AppWithoutUpdater() : FakeApp(nlohmann::ordered_json::object()) {}
    const nlohmann::ordered_json* component_settings(std::string_view) const override {
        return nullptr;
    }
};

TEST(UpdaterConstruction, WithoutTheUpdaterComponentTheCallFails) {
    const shell::AppHandle app{std::make_shared<AppWithoutUpdater>()};
    const auto updater = updater_for_app(app, UpdateEnvironment{});
    ASSERT_FALSE(updater.has_value());
    EXPECT_EQ(updater.error().text, "the updater component is not registered");
}

}  // namespace
}  // namespace ventarol::commands
