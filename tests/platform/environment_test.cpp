#include "platform/environment.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/launcher.hpp"
#include "platform/process_wait.hpp"
#include "test_support/environment.hpp"

namespace ventarol::platform {
namespace {

namespace fs = std::filesystem;

constexpr char kOwn[] = "VENTAROL_TEST_OWN_SETTING";
constexpr char kUsers[] = "VENTAROL_TEST_USERS_SETTING";

// What a started program sees of the two variables, one line each ("-" for unset).
constexpr char kReport[] =
    R"(printf '%s\n%s\n' "${VENTAROL_TEST_OWN_SETTING--}" "${VENTAROL_TEST_USERS_SETTING--}")";

std::string read_when_complete(const fs::path& path) {
    for (;;) {  // the test's own timeout bounds the wait
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().ends_with("END\n")) {
            return text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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

    const fs::path waited = folder.path() / "waited.txt";
    const auto ended =
        run_and_wait("/bin/sh", {"-c", std::string{kReport} + " > " + waited.string() +
                                           "; echo END >> " + waited.string()});
    ASSERT_TRUE(ended.has_value()) << ended.error();
    EXPECT_EQ(read_when_complete(waited), "-\nuser's\nEND\n");

    const fs::path launched = folder.path() / "launched.txt";
    const fs::path script = folder.path() / "report.sh";
    std::ofstream(script) << "#!/bin/sh\n{ " << kReport << "; echo END; } > " << launched.string()
                          << ".part && mv " << launched.string() << ".part " << launched.string()
                          << "\n";
    fs::permissions(script, fs::perms::owner_all);
    EXPECT_GT(launch("open", script, ""), 32);
    EXPECT_EQ(read_when_complete(launched), "-\nuser's\nEND\n");
    ::unsetenv(kOwn);
}

}  // namespace
}  // namespace ventarol::platform
