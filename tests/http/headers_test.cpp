#include "http/headers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ventarol::http {
namespace {

// A head's lines as libcurl hands them over, one field per line, each with its line end.
constexpr std::string_view kLines =
    "Content-Type:  text/plain \r\n"
    "X-Twice: 1\r\n"
    "x-twice: 2\r\n"
    "X-Folded: first\r\n"
    " \t second \r\n"
    "\tthird\r\n"
    "not a field\r\n"
    "X-After-Junk: kept\r\n"
    "X-Empty:\r\n"
    "X-Colon: a:b\n";

TEST(FindHeader, ReadsTheLastFieldOfTheNameAsTheHeadSentIt) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"content-TYPE", "text/plain"},
        {"X-Twice", "2"},
        {"X-Folded", "first second third"},
        {"X-After-Junk", "kept"},
        {"X-Empty", ""},
        {"X-Colon", "a:b"},
        {"X-Absent", std::nullopt},
        {"not a field", std::nullopt},
        {"Content", std::nullopt},
    };
    for (const auto& [name, value] : cases) {
        EXPECT_EQ(find_header(kLines, name), value) << name;
    }
}

// A blank-led line continues only a field that came before it; with none, it is a field of its
// own. A line without a line end still counts.
TEST(FindHeader, FoldsOnlyAfterAField) {
    EXPECT_EQ(find_header(" X-Lead: v\r\n", "X-Lead"), "v");
    EXPECT_EQ(find_header("A: 1\r\n folded: not a name\r\n", "folded"), std::nullopt);
    EXPECT_EQ(find_header("A: 1\r\n folded: not a name\r\n", "A"), "1 folded: not a name");
    EXPECT_EQ(find_header("A: 1", "A"), "1");
    EXPECT_EQ(find_header("", "A"), std::nullopt);
}

}  // namespace
}  // namespace ventarol::http
