/*
 * Checks how a command's outcome becomes the success flag and JSON text of a shell result: a value
 * or an empty success is ok, an error text becomes one JSON string, and text that cannot be
 * encoded turns into a failure instead of an exception.
 */
#include "commands/command_result.hpp"

#include <gtest/gtest.h>

namespace ventarol::commands {
namespace {

std::string shown(const shell::CommandResult& result) {
    return (result.ok ? "ok " : "error ") + result.json;
}

TEST(CommandResultTest, EncodesOutcomes) {
    using Text = base::Result<std::optional<std::string>>;
    EXPECT_EQ(shown(encode_outcome(Text{std::nullopt})), "ok null");
    EXPECT_EQ(shown(encode_outcome(Text{"1.0.4-rc.1+7"})), "ok \"1.0.4-rc.1+7\"");
    EXPECT_EQ(shown(encode_outcome(base::Result<void>{})), "ok null");

    // Error texts pass unchanged, as one JSON string with the standard escapes.
    const std::string text = "a \"quoted\" word\nsecond line\tand \\ \x01 é";
    const auto failure = encode_outcome(Text{base::fail(text)});
    EXPECT_EQ(shown(failure), R"(error "a \"quoted\" word\nsecond line\tand \\ \u0001 é")");
    EXPECT_EQ(nlohmann::json::parse(failure.json), text);
    EXPECT_EQ(shown(encode_outcome(base::Result<void>{base::fail("x")})), "error \"x\"");
}

TEST(CommandResultTest, AWriterFailureBecomesAFailureWithItsText) {
    // Text that is not UTF-8 cannot be written as JSON.
    const auto result =
        encode_outcome(base::Result<std::optional<std::string>>{std::string{"1.0.4\xFF"}});
    EXPECT_FALSE(result.ok);
    // The failure must itself be valid JSON, so it is parsed before the search; only part of the
    // message is matched, which leaves the rest of its wording open.
    const auto text = nlohmann::json::parse(result.json).get<std::string>();
    EXPECT_NE(text.find("invalid UTF-8"), std::string::npos) << text;
}

}  // namespace
}  // namespace ventarol::commands
