#include "platform/files.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/os_error.hpp"

namespace ventarol::platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "files-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST_F(FilesTest, FoldersAreCreatedPrivateAndExistingOnesToldApart) {
    const fs::path folder = dir_ / "new";
    EXPECT_EQ(create_dir(folder), DirCreation::created);
    EXPECT_EQ(mode_of(folder) & 0077, 0u);
    EXPECT_EQ(create_dir(folder), DirCreation::already_exists);
    EXPECT_EQ(create_dir(dir_ / "missing" / "new"), std::unexpected(ENOENT));
}

TEST_F(FilesTest, NewFilesAreExclusiveExecutableAndWrittenInFull) {
    const fs::path path = dir_ / "installer.exe";
    std::vector<std::uint8_t> bytes(3 << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    auto file = create_new_file(path);
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE((*file)->write_all(bytes).has_value());
    ASSERT_TRUE((*file)->close().has_value());
    EXPECT_EQ(mode_of(path) & 0700, 0700u);
    EXPECT_EQ(fs::file_size(path), bytes.size());

    EXPECT_EQ(create_new_file(path).error(), EEXIST);
    EXPECT_EQ(remove_file(path), OsResult<void>{});
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(remove_file(path), std::unexpected(ENOENT));
}

// A write the file-size limit cuts short continues with the rest and then reports the error.
TEST_F(FilesTest, ShortWriteContinuesUntilTheErrorIsReported) {
    const fs::path path = dir_ / "limited";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto file = create_new_file(path);
        const std::vector<std::uint8_t> bytes(10000, 'x');
        const auto written = (*file)->write_all(bytes);
        ::_exit(!written && written.error() == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(fs::file_size(path), 4096u);
}

TEST(TempDir, FollowsTmpdir) {
    const char* saved = std::getenv("TMPDIR");
    const std::string restore = saved != nullptr ? saved : "";
    ::setenv("TMPDIR", "/var/tmp/x", 1);
    EXPECT_EQ(temp_dir(), "/var/tmp/x");
    ::setenv("TMPDIR", "", 1);
    EXPECT_EQ(temp_dir(), "/tmp");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(temp_dir(), "/tmp");
    if (saved != nullptr) {
        ::setenv("TMPDIR", restore.c_str(), 1);
    }
}

TEST(OsErrorText, MessageAndCode) {
    EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
    EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace ventarol::platform
