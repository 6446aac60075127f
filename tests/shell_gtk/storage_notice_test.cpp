/*
 * Checks that probing a folder for writing leaves nothing behind and reports a failure as its
 * errno, and that this number picks the Portuguese reason put into the notice.
 */
#include "shell/gtk/storage_notice.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace ventarol::shell::gtk {
namespace {

class StorageNotice : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array, not a
        // pointer to a literal.
        char name[] = "/tmp/storage-notice-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder_ = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST_F(StorageNotice, AWritableFolderPassesAndKeepsNothingOfTheProbe) {
    // A probe left by an earlier process of the same number is no obstacle.
    std::ofstream{folder_ / (".teste-de-gravacao-" + std::to_string(::getpid()))} << "velho";
    EXPECT_EQ(write_failure(folder_), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(StorageNotice, AFolderThatCannotTakeAFileIsNamedWithTheReason) {
    EXPECT_EQ(write_failure(folder_ / "falta"), std::optional{ENOENT});
    // This folder is never made: the path and the error number are enough for the text.
    const auto text = storage_notice_text(folder_ / "dados", EROFS);
    EXPECT_NE(text.find((folder_ / "dados").string() + ": a pasta é somente para leitura"),
              std::string::npos)
        << text;
    EXPECT_NE(storage_notice_text(folder_, ENOSPC).find("o disco está cheio"), std::string::npos);
}

}  // namespace
}  // namespace ventarol::shell::gtk
