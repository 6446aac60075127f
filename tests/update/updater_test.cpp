/*
 * Checks that make_updater turns a configuration and a source for the executable's path into
 * either an updater with an extract path or an error. The table test feeds it fixed path
 * providers, so the order of the checks and the derived folder don't depend on the machine. The
 * second test passes no provider and compares the result with what the platform layer reports for
 * the running test program.
 */
#include "update/updater.hpp"

#include <gtest/gtest.h>

#include "platform/executable.hpp"

namespace ventarol::update {
namespace {

Updater with_endpoints(std::size_t count) {
    Updater updater;
    for (std::size_t i = 0; i < count; ++i) {
        updater.config.endpoints.push_back(base::Url::parse("https://u.test/latest.json").value());
    }
    return updater;
}

ExecutablePathProvider path_is(std::filesystem::path path) {
    return [path] { return base::Result<std::filesystem::path>{path}; };
}

TEST(UpdaterTest, ValidatesInOrder) {
    const ExecutablePathProvider no_path = [] {
        return base::Result<std::filesystem::path>{
            std::unexpected(base::Error{"No such file or directory (os error 2)"})};
    };
    struct Case {
        const char* what;
        std::size_t endpoints;
        ExecutablePathProvider executable;
        std::string expected;  // error text, or the extract path
    };
    // The first row has both faults at once, no endpoints and a failing provider, so its text
    // shows which check answers first.
    const Case cases[] = {
        {"no endpoints comes first", 0, no_path, "Updater does not have any endpoints set."},
        {"then the executable path", 1, no_path, "No such file or directory (os error 2)"},
        {"then its folder", 1, path_is("/"), "Failed to determine updater package extract path."},
        {"an empty path has no folder", 1, path_is(""),
         "Failed to determine updater package extract path."},
        {"the folder of the executable", 1, path_is("/opt/ventarol/bin/ventarol"),
         "/opt/ventarol/bin"},
        {"a file in the root", 1, path_is("/ventarol"), "/"},
    };
    for (const Case& c : cases) {
        auto updater = make_updater(with_endpoints(c.endpoints), c.executable);
        // Success and failure are reduced to one string, so an unexpected outcome of either kind
        // shows as a mismatch.
        EXPECT_EQ(updater ? updater->extract_path.string() : updater.error().text, c.expected)
            << c.what;
    }
}

TEST(UpdaterTest, FindsTheRunningExecutable) {
    auto path = platform::executable_path();
    ASSERT_TRUE(path) << path.error().text;
    EXPECT_EQ(path->filename(), "update_updater_test");

    auto updater = make_updater(with_endpoints(1));
    ASSERT_TRUE(updater) << updater.error().text;
    EXPECT_EQ(updater->extract_path, path->parent_path());
}

}  // namespace
}  // namespace ventarol::update
