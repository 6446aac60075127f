#include "shell/page_scripts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ventarol::shell {
namespace {

// The shell's bridge script, then the updater's page interface: whichever of the two files
// the tree holds, byte for byte and in that order.
TEST(PageScripts, AreTheShellsScriptsInOrder) {
    std::vector<std::string> expected;
    for (const char* file : {"/src/shell/bridge.js", "/src/shell/updater.js"}) {
        const std::filesystem::path path = std::string{VENTAROL_SOURCE_DIR} + file;
        if (std::filesystem::exists(path)) {
            std::ifstream in(path, std::ios::binary);
            expected.emplace_back(std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>());
        }
    }
    EXPECT_EQ(page_scripts(), expected);
}

}  // namespace
}  // namespace ventarol::shell
