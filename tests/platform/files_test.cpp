/*
 * Runs the file and folder functions against real files in a temporary folder and compares their
 * results, the contents left behind and the permission bits. The fixture makes a new folder for
 * each of its tests and removes it with its contents afterwards, so those tests share no files.
 * Expected failures are errno values, mostly wrapped in std::unexpected. Where real files cannot
 * show the behaviour, a test goes further: lambdas stand in for the random seed and folder
 * creation to count their calls, and a forked child takes on a file-size limit that would
 * otherwise bind the whole test process.
 */
#include "platform/files.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/os_error.hpp"

namespace ventarol::platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the string must be writable and dir_
        // can take its value only after the call.
        std::string pattern = (fs::temp_directory_path() / "files-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// The mask drops the file-type bits that st_mode also holds: a regular file's 0100644 comes back
// as 0644. stat follows links, and when it fails the zeroed info gives mode 0 besides the recorded
// failure.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST_F(FilesTest, FoldersAreCreatedPrivateAndExistingOnesToldApart) {
    const fs::path folder = dir_ / "new";
    EXPECT_EQ(create_dir(folder), DirCreation::created);
    // Only the bits of group and others must be clear; the owner's are not compared here.
    EXPECT_EQ(mode_of(folder) & 0077, 0u);
    EXPECT_EQ(create_dir(folder), DirCreation::already_exists);
    // Two levels are missing here. create_dir makes only the last one, so the absent parent is
    // reported as ENOENT instead of being made.
    EXPECT_EQ(create_dir(dir_ / "missing" / "new"), std::unexpected(ENOENT));
}

TEST_F(FilesTest, NewFilesAreExclusiveExecutableAndWrittenInFull) {
    const fs::path path = dir_ / "installer.exe";
    // 3 << 20 is 3,145,728 bytes, the size the finished file must have after write_all and close.
    std::vector<std::uint8_t> bytes(3 << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    auto file = create_new_file(path);
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE((*file)->write_all(bytes).has_value());
    ASSERT_TRUE((*file)->close().has_value());
    // Without a NewFile argument the owner gets read, write and execute, so a downloaded program
    // can be started; the document kind below has no execute bit.
    EXPECT_EQ(mode_of(path) & 0700, 0700u);
    EXPECT_EQ(fs::file_size(path), bytes.size());

    EXPECT_EQ(create_new_file(path).error(), EEXIST);
    EXPECT_EQ(remove_file(path), OsResult<void>{});
    EXPECT_FALSE(fs::exists(path));
    // Removing what is already gone is an error to the caller, not a silent success.
    EXPECT_EQ(remove_file(path), std::unexpected(ENOENT));
}

// A file that cannot be opened reads as an empty string, so an empty result alone does not tell a
// missing file from an empty one.
std::string content_of(const fs::path& path) {
    std::ifstream in(path);
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// A document is made with the user's usual mode for files, never over anything already there.
TEST_F(FilesTest, DocumentsTakeTheUsualModeAndNeverOpenWhatIsThere) {
    // The mask is fixed so that the expected mode does not depend on who runs the test: 0666
    // without the bits of 022 is 0644. It belongs to the whole process, so it is put back before
    // any assertion can leave the test.
    const mode_t saved = ::umask(022);
    const fs::path path = dir_ / "relatorio.pdf.part";
    auto file = create_new_file(path, NewFile::document);
    ::umask(saved);
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE((*file)->close().has_value());
    EXPECT_EQ(mode_of(path), 0644u);

    // A link that leads nowhere counts as a file already there: nothing is made at its end.
    fs::create_symlink(dir_ / "elsewhere", dir_ / "link");
    const auto through_link = create_new_file(dir_ / "link", NewFile::document);
    ASSERT_FALSE(through_link.has_value());
    EXPECT_TRUE(already_exists(through_link.error()));
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

TEST_F(FilesTest, RenamesNeverReplaceWhatIsThere) {
    struct Case {
        std::string what;
        std::optional<std::string> target_holds;  // none: the name is free
        bool dangling_link = false;
        std::optional<OsError> error;
    };
    const std::vector<Case> cases{
        {"a free name", std::nullopt, false, std::nullopt},
        {"a file there", "anterior", false, EEXIST},
        {"a link that leads nowhere", std::nullopt, true, EEXIST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The row's description doubles as its folder name, so descriptions must be unique and
        // usable as file names.
        const fs::path folder = dir_ / c.what;
        fs::create_directory(folder);
        write_text(folder / "a.part", "novo");
        if (c.target_holds) {
            write_text(folder / "a.pdf", *c.target_holds);
        }
        if (c.dangling_link) {
            fs::create_symlink(folder / "nowhere", folder / "a.pdf");
        }
        const auto renamed = rename_without_replacing(folder / "a.part", folder / "a.pdf");
        if (!c.error) {
            EXPECT_TRUE(renamed.has_value());
            EXPECT_EQ(content_of(folder / "a.pdf"), "novo");
            EXPECT_FALSE(fs::exists(folder / "a.part"));
            continue;
        }
        ASSERT_FALSE(renamed.has_value());
        EXPECT_EQ(renamed.error(), *c.error);
        EXPECT_TRUE(already_exists(renamed.error()));
        // A refused rename must leave both sides as they were: the source still holds "novo" and
        // an existing target still holds "anterior".
        EXPECT_EQ(content_of(folder / "a.part"), "novo");
        if (c.target_holds) {
            EXPECT_EQ(content_of(folder / "a.pdf"), *c.target_holds);
        }
        // This is where the dangling link points; a file here would mean the rename went through
        // the link.
        EXPECT_FALSE(fs::exists(folder / "nowhere"));
    }
    EXPECT_EQ(rename_without_replacing(dir_ / "missing", dir_ / "b"), std::unexpected(ENOENT));
}

// The downloads' way of naming: "a.pdf", then "a (1).pdf", "a (2).pdf", ...
fs::path numbered(const fs::path& folder, unsigned number) {
    return folder / (number == 0 ? "a.pdf" : "a (" + std::to_string(number) + ").pdf");
}

// Creating the file is itself the test of whether the name is free. An EEXIST from create_new_file
// goes back unchanged, which lets claim_free_name tell a taken name from any other failure.
OsResult<void> make_empty(const fs::path& path) {
    auto file = create_new_file(path, NewFile::document);
    if (!file) {
        return std::unexpected(file.error());
    }
    return (*file)->close();
}

TEST_F(FilesTest, ClaimsTheFirstFreeNameEvenWhenAnotherTakesItFirst) {
    struct Case {
        std::string what;
        std::set<unsigned> existing;
        // Taken by someone else just before the claim gets to it, after any look at the folder.
        std::optional<unsigned> raced;
        fs::path expected;  // relative to the case's folder
    };
    const std::vector<Case> cases{
        {"an empty folder", {}, std::nullopt, "a.pdf"},
        {"a gap in the numbers", {0, 1, 3}, std::nullopt, "a (2).pdf"},
        {"the free name taken meanwhile", {0}, 1, "a (2).pdf"},
        {"the first name taken meanwhile", {}, 0, "a (1).pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_ / c.what;
        fs::create_directory(folder);
        for (const unsigned number : c.existing) {
            write_text(numbered(folder, number), "anterior");
        }
        // The first callback turns a number into a path, the second tries to take that path, and
        // 100 bounds the tries. With {0} existing and 1 raced, "a.pdf" is taken, "a (1).pdf"
        // appears just before its creation and fails with EEXIST, and the claim ends at "a
        // (2).pdf".
        const auto claimed =
            claim_free_name([&](unsigned number) { return numbered(folder, number); },
                            [&](const fs::path& path) {
                                // The rival file is written inside the taking callback,
                                // immediately before make_empty, so no earlier look at the folder
                                // could have seen it.
                                if (c.raced && path == numbered(folder, *c.raced)) {
                                    write_text(path, "outro");
                                }
                                return make_empty(path);
                            },
                            100);
        ASSERT_TRUE(claimed.has_value()) << claimed.error();
        EXPECT_EQ(*claimed, folder / c.expected);
        // Size 0 shows that the claimed file is the one make_empty created: the rival's "outro"
        // would make it 5 bytes.
        EXPECT_EQ(fs::file_size(*claimed), 0u);
        for (const unsigned number : c.existing) {
            EXPECT_EQ(content_of(numbered(folder, number)), "anterior");
        }
    }
}

TEST_F(FilesTest, ClaimingStopsAtAnyOtherFailureAndAfterItsTries) {
    unsigned calls = 0;
    const auto in_missing_folder =
        claim_free_name([&](unsigned number) { return numbered(dir_ / "missing", number); },
                        [&](const fs::path& path) {
                            ++calls;
                            return make_empty(path);
                        },
                        100);
    // ENOENT does not mean that the name is taken, so another number cannot help: the claim gives
    // up after one call and passes the error on.
    EXPECT_EQ(in_missing_folder, std::unexpected(ENOENT));
    EXPECT_EQ(calls, 1u);

    for (unsigned number = 0; number < 3; ++number) {
        write_text(numbered(dir_, number), "anterior");
    }
    calls = 0;
    const auto all_taken = claim_free_name([&](unsigned number) { return numbered(dir_, number); },
                                           [&](const fs::path& path) {
                                               ++calls;
                                               return make_empty(path);
                                           },
                                           3);
    // Numbers 0, 1 and 2 all exist and the limit is 3, so each is tried once and the EEXIST comes
    // back to the caller. Number 3 would be free but lies beyond the limit.
    EXPECT_EQ(all_taken, std::unexpected(EEXIST));
    EXPECT_EQ(calls, 3u);
}

TEST_F(FilesTest, PrivateFoldersAreFreshAndTheUsersAlone) {
    const auto first = create_private_folder(dir_, "ventarol-web-");
    const auto second = create_private_folder(dir_, "ventarol-web-");
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_NE(*first, *second);
    for (const fs::path& folder : {*first, *second}) {
        const std::string name = folder.filename().string();
        EXPECT_EQ(folder.parent_path(), dir_);
        // The 13 characters of the prefix are followed by 6 drawn ones, 19 in all.
        ASSERT_EQ(name.size(), std::string_view{"ventarol-web-"}.size() + 6) << name;
        EXPECT_TRUE(name.starts_with("ventarol-web-")) << name;
        // The search starts at 13, the length of the prefix, because its hyphens are not in the
        // allowed set. A prefix of another length needs another start.
        EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789",
                                         13),
                  std::string::npos)
            << name;
        EXPECT_EQ(mode_of(folder), 0700u);
    }
    const auto failed = create_private_folder(dir_ / "missing", "x-");
    ASSERT_FALSE(failed.has_value());
    // The error carries the path that was tried along with the errno, and names_exhausted stays
    // false because the failure was not a run of taken names.
    EXPECT_EQ(failed.error().error, ENOENT);
    EXPECT_EQ(failed.error().path.parent_path(), dir_ / "missing");
    EXPECT_FALSE(failed.error().names_exhausted);
}

// Taken names are drawn again, from a fresh seed from the fourth draw on, until the tries run out.
TEST(PrivateFolderNames, TakenNamesAreDrawnAgainWithOneReseed) {
    struct Case {
        std::size_t taken;
        std::size_t creates;
        std::size_t seeds;
        bool made;
    };
    // Columns are taken names, creation attempts, seeds drawn and whether a folder results. With 2
    // taken, the third attempt succeeds on the first seed; with 3 taken, the fourth attempt needs
    // the second seed. The last row has every try refused and still draws only two seeds.
    for (const Case& c : std::vector<Case>{{0, 1, 1, true},
                                           {2, 3, 1, true},
                                           {3, 4, 2, true},
                                           {5, 6, 2, true},
                                           {kFolderTries, kFolderTries, 2, false}}) {
        SCOPED_TRACE(c.taken);
        std::size_t creates = 0;
        std::size_t seeds = 0;
        std::set<fs::path> names;
        // Both steps that would touch the system are replaced, so nothing is created under
        // /fake/tmp.
        const FolderMaking making{
            .random_seed =
                [&] {
                    ++seeds;
                    return std::uint64_t{42};
                },
            .create_dir = [&](const fs::path& path) -> OsResult<DirCreation> {
                names.insert(path);
                // The count goes up before the comparison: with taken at 2, calls 1 and 2 answer
                // already_exists and call 3 answers created.
                return ++creates <= c.taken ? DirCreation::already_exists : DirCreation::created;
            },
        };
        const auto made = create_private_folder("/fake/tmp", "p-", making);
        EXPECT_EQ(made.has_value(), c.made);
        EXPECT_EQ(creates, c.creates);
        EXPECT_EQ(seeds, c.seeds);
        if (!c.made) {
            EXPECT_TRUE(made.error().names_exhausted);
        }
        // The seed is always 42, so names may repeat after a reseed. Distinct names are therefore
        // counted only in this row, where three draws come from a single seed.
        if (c.taken == 2) {
            EXPECT_EQ(names.size(), 3u) << "one seed draws different names";
        }
    }
}

TEST_F(FilesTest, PrivateFoldersAreMadeOrClosedToOthers) {
    struct Case {
        std::string what;
        std::optional<mode_t> existing;  // none: missing, with a missing parent
        std::optional<OsError> error;
    };
    const std::vector<Case> cases{
        {"missing", std::nullopt, std::nullopt},
        {"open to others", 0755, std::nullopt},
        {"already private", 0700, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_ / c.what / "br.com.ventarol.app.desktop";
        if (c.existing) {
            // create_directories is subject to the umask, so the chmod after it sets exactly the
            // mode the row asks for.
            fs::create_directories(folder);
            ::chmod(folder.c_str(), *c.existing);
        }
        EXPECT_EQ(make_private_folder(folder), OsResult<void>{});
        EXPECT_EQ(mode_of(folder), 0700u);
        if (!c.existing) {
            EXPECT_EQ(mode_of(folder.parent_path()), 0700u) << "a missing parent is private too";
        }
    }
    write_text(dir_ / "a-file", "x");
    // Taken before the call, to show that the refusal with ENOTDIR comes without a change of
    // permissions.
    const mode_t file_mode = mode_of(dir_ / "a-file");
    EXPECT_EQ(make_private_folder(dir_ / "a-file"), std::unexpected(ENOTDIR));
    EXPECT_EQ(mode_of(dir_ / "a-file"), file_mode) << "what is not a folder is left alone";
}

// A write the file-size limit cuts short continues with the rest and then reports the error.
TEST_F(FilesTest, ShortWriteContinuesUntilTheErrorIsReported) {
    const fs::path path = dir_ / "limited";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status, since a failed expectation in it would not reach
    // the parent's results. _exit ends it without running the test program's own cleanup.
    if (child == 0) {
        // By default SIGXFSZ would kill the child at the limit; ignored, it lets write fail with
        // EFBIG instead.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto file = create_new_file(path);
        // Of the 10000 bytes the first 4096 fit under the limit; the attempt to write the other
        // 5904 brings the EFBIG.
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
    // Copied because the pointer from getenv may not outlast the setenv calls below; afterwards
    // saved is only compared with null.
    const std::string restore = saved != nullptr ? saved : "";
    ::setenv("TMPDIR", "/var/tmp/x", 1);
    EXPECT_EQ(temp_dir(), "/var/tmp/x");
    ::setenv("TMPDIR", "", 1);
    // An empty TMPDIR counts as unset and gives /tmp, not an empty path.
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
