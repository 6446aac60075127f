/*
 * Makes a key pair by running the minisign program, then signs test data with it, handing out keys
 * and signatures in the Base64 form that settings and manifests carry. Construction creates the
 * folder and the keys, and everything later reads or writes in that folder, so returned paths are
 * valid only while the object lives.
 */
#pragma once

// Throwaway minisign keys made with Debian's minisign in a scratch folder, removed afterwards.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/base64.hpp"

namespace ventarol::test_support {

class MinisignKeys {
  public:
    MinisignKeys() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ventarol-keys-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder");
        }
        dir_ = pattern;
        // The -W option leaves the secret key without a password, so neither this command nor
        // later signing has to ask for one.
        run("minisign -G -W -p '" + path("key.pub") + "' -s '" + path("key.sec") + "'");
    }
    ~MinisignKeys() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    MinisignKeys(const MinisignKeys&) = delete;
    MinisignKeys& operator=(const MinisignKeys&) = delete;

    // The public-key file's Base64, as the updater settings carry it.
    std::string pubkey_base64() const { return base64_of_file(path("key.pub")); }

    // Signs `bytes` (written to `name` in the scratch folder); returns the path of the .sig file.
    std::string sign_file(const std::string& name, const std::string& bytes,
                          const std::string& options = "") const {
        // minisign signs a file, not a stream, so the bytes go to disk first. Using a name again
        // overwrites both the data and its signature; "a.bin" is signed into "a.bin.sig".
        write(path(name), bytes);
        // The options are placed unquoted, so the shell splits a string holding several flags into
        // separate arguments.
        run("minisign -S " + options + " -s '" + path("key.sec") + "' -x '" + path(name + ".sig") +
            "' -m '" + path(name) + "'");
        return path(name + ".sig");
    }

    // The signature file's Base64, as a release manifest carries it.
    std::string sign(const std::string& name, const std::string& bytes,
                     const std::string& options = "") const {
        return base64_of_file(sign_file(name, bytes, options));
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    static void write(const std::string& file, const std::string& bytes) {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
        if (!out) {
            throw std::runtime_error("cannot write " + file);
        }
    }

    // Stream-buffer iterators keep whitespace and newlines as they are. A file that cannot be
    // opened reads as an empty string.
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    // Encodes the whole text of the file, comment line included, not just the key or signature
    // inside it.
    static std::string base64_of_file(const std::string& file) {
        const std::string bytes = read(file);
        return base::base64_encode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }

    static void run(const std::string& command) {
        // With empty input a prompt cannot hang the test, and the command's own output is dropped,
        // so a failure shows only the command line.
        const std::string quiet = command + " </dev/null >/dev/null 2>&1";
        if (std::system(quiet.c_str()) != 0) {
            throw std::runtime_error("command failed: " + command);
        }
    }

    std::filesystem::path dir_;
};

}  // namespace ventarol::test_support
