/*
 * Checks read_dropped_files against real files on disk. The fixture fills a fresh temporary folder
 * before each test and removes it afterwards, and its uri() turns a name in that folder into the
 * file address a drop would carry. One test runs a table of address lists and byte limits,
 * comparing the names read and the too_large flag; the other compares a single file's content,
 * type and modification time.
 */
#include "shell/gtk/dropped_files.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ventarol::shell::gtk {
namespace {

namespace fs = std::filesystem;

// A folder of its own with files of every kind a drop may name.
class DroppedFilesTest : public testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place with the name it created.
        char pattern[] = "/tmp/dropped-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        write("nota fiscal ção.pdf", "%PDF-1.4 dados");
        write("vazio.txt", "");
        write("grande.bin", std::string(1000, 'g'));
        fs::create_directory(folder_ / "pasta");
        fs::create_symlink(folder_ / "vazio.txt", folder_ / "atalho.txt");
        // Nothing ever opens this pipe for writing, so a reader that did a plain blocking open
        // would hang the test.
        ASSERT_EQ(mkfifo((folder_ / "fila").c_str(), 0600), 0);
    }
    void TearDown() override { fs::remove_all(folder_); }

    void write(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before any test reads it.
        std::ofstream{folder_ / name, std::ios::binary} << bytes;
    }
    std::string uri(const std::string& name) const {
        // Needs an absolute path, but not an existing file, so missing names work too. The caller
        // owns the returned text, hence the copy before g_free.
        char* text = g_filename_to_uri((folder_ / name).c_str(), nullptr, nullptr);
        std::string result = text;
        g_free(text);
        return result;
    }

    fs::path folder_;
};

TEST_F(DroppedFilesTest, ReadsOnlyLocalRegularFilesWithinTheBound) {
    struct Case {
        const char* what;
        std::vector<std::string> uris;
        // In bytes, for the whole drop: grande.bin (1000) fits a limit of 1000 alone, but after
        // the PDF's 14 bytes the sum would be 1014, so it is left out, while the empty vazio.txt
        // still fits.
        std::size_t limit;
        std::vector<std::string> names;  // of the files read, in order
        // Set by size alone: entries skipped for their kind or address leave it false.
        bool too_large;
    };
    const std::vector<Case> cases = {
        {"a file, its name decoded from the address",
         {uri("nota fiscal ção.pdf")},
         kDropLimit,
         {"nota fiscal ção.pdf"},
         false},
        {"an empty file and a link to it, as dropped",
         {uri("vazio.txt"), uri("atalho.txt")},
         10,
         {"vazio.txt", "atalho.txt"},
         false},
        {"a folder, a pipe (without waiting for a writer), a device",
         {uri("pasta"), uri("fila"), "file:///dev/zero"},
         kDropLimit,
         {},
         false},
        {"addresses of no local file",
         {"https://app.ventarol.com.br/arquivo.pdf",
          "file://outra-maquina" + (folder_ / "vazio.txt").string(), "data:text/plain,oi",
          uri("nao-existe.txt")},
         kDropLimit,
         {},
         false},
        {"localhost is this machine",
         {"file://localhost" + (folder_ / "vazio.txt").string()},
         kDropLimit,
         {"vazio.txt"},
         false},
        {"a file exactly at the bound", {uri("grande.bin")}, 1000, {"grande.bin"}, false},
        {"a file past the bound is left out, the others kept",
         {uri("nota fiscal ção.pdf"), uri("grande.bin"), uri("vazio.txt")},
         1000,
         {"nota fiscal ção.pdf", "vazio.txt"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dropped = read_dropped_files(c.uris, c.limit);
        std::vector<std::string> names;
        for (const auto& file : dropped.files) {
            names.push_back(file.name);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(dropped.too_large, c.too_large);
    }
}

TEST_F(DroppedFilesTest, AFileArrivesWholeWithItsTypeAndTime) {
    const auto dropped = read_dropped_files({uri("nota fiscal ção.pdf")});
    ASSERT_EQ(dropped.files.size(), 1U);
    const auto& file = dropped.files[0];
    EXPECT_EQ(file.bytes, "%PDF-1.4 dados");
    EXPECT_EQ(file.type, "application/pdf");
    struct stat info {};
    ASSERT_EQ(stat((folder_ / "nota fiscal ção.pdf").c_str(), &info), 0);
    // The division drops the milliseconds, as tv_sec holds whole seconds: 5250 compares as 5.
    EXPECT_EQ(file.modified_ms / 1000, info.st_mtim.tv_sec);
}

}  // namespace
}  // namespace ventarol::shell::gtk
