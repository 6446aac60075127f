#include "platform/environment.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/launcher.hpp"
#include "platform/process_wait.hpp"
#include "test_support/environment.hpp"
#include "test_support/wait.hpp"

namespace ventarol::platform {
namespace {

namespace fs = std::filesystem;

constexpr char kOwn[] = "VENTAROL_TEST_OWN_SETTING";
constexpr char kUsers[] = "VENTAROL_TEST_USERS_SETTING";

// What a started program sees of the two variables, one line each ("-" for unset).
constexpr char kReport[] =
    R"(printf '%s\n%s\n' "${VENTAROL_TEST_OWN_SETTING--}" "${VENTAROL_TEST_USERS_SETTING--}")";

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One test: the environment programs are given is taken at the first call, once per process.
TEST(VariableForThisProcess, IsSetHereOnlyWhereTheUserHasNotAndStartedProgramsNeverSeeIt) {
    const test_support::TemporaryFolder folder;
    ::unsetenv(kOwn);
    const test_support::ScopedVariable users{kUsers, "user's"};

    set_variable_for_this_process(kOwn, "ours");
    set_variable_for_this_process(kUsers, "ours");

    EXPECT_EQ(environment_variable(kOwn), "ours");
    EXPECT_EQ(environment_variable(kUsers), "user's");

    // Each program writes its report aside and moves it into place, so a report that exists
    // is whole.
    const auto report_to = [](const fs::path& path) {
        return std::string{kReport} + " > " + path.string() + ".part && mv " + path.string() +
               ".part " + path.string();
    };

    const fs::path waited = folder.path() / "waited.txt";
    const auto ended = run_and_wait("/bin/sh", {"-c", report_to(waited)});
    ASSERT_TRUE(ended.has_value()) << ended.error();
    EXPECT_EQ(read_file(waited), "-\nuser's\n");

    const fs::path launched = folder.path() / "launched.txt";
    const fs::path script = folder.path() / "report.sh";
    std::ofstream(script) << "#!/bin/sh\n" << report_to(launched) << "\n";
    fs::permissions(script, fs::perms::owner_all);
    EXPECT_GT(launch("open", script, ""), 32);
    ASSERT_TRUE(
        test_support::wait_until([&] { return fs::exists(launched); }, std::chrono::seconds(30)));
    EXPECT_EQ(read_file(launched), "-\nuser's\n");
    ::unsetenv(kOwn);
}

}  // namespace
}  // namespace ventarol::platform
