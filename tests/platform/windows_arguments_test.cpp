/*
 * Checks that split_windows_arguments turns one command-line string into the expected list of
 * arguments, covering blank input, quoting, backslashes and unclosed quotes.
 */
#include "platform/windows_arguments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ventarol::platform {
namespace {

using Args = std::vector<std::string>;

TEST(WindowsArguments, SplitsByTheWindowsRules) {
    // A doubled quote inside quotes gives one quote character and ends the quoted run, so `"a""b
    // c"` splits at the space. A third quote opens a new run, so `"a"""b c"` stays one argument.
    const std::vector<std::pair<std::string, Args>> cases = {
        {"", {}},
        {"   \t ", {}},
        {"/P /UPDATE /R /ARGS", {"/P", "/UPDATE", "/R", "/ARGS"}},
        {"  a\t\tb  ", {"a", "b"}},
        {R"("a b" c)", {"a b", "c"}},
        {R"(a"b c"d)", {"ab cd"}},
        {R"("")", {""}},
        {R"(a "" b)", {"a", "", "b"}},
        {R"(\"a)", {R"("a)"}},
        {R"(a\\"b c")", {R"(a\b c)"}},
        {R"(a\\\"b)", {R"(a\"b)"}},
        {R"(a\\b)", {R"(a\\b)"}},
        {R"("C:\my dir\\")", {R"(C:\my dir\)"}},
        {R"("C:\my dir\")", {R"(C:\my dir")"}},
        {R"("a""b")", {R"(a"b)"}},
        {R"("a""b c")", {R"(a"b)", "c"}},
        {R"("a"""b c")", {R"(a"b c)"}},
        {R"("unterminated x)", {"unterminated x"}},
        {R"("say \"hi\"")", {R"(say "hi")"}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(split_windows_arguments(text), expected) << text;
    }
}

}  // namespace
}  // namespace ventarol::platform
