#pragma once

// Environment variables a test sets for its own duration. Set them before any thread starts:
// the environment is shared by the whole process.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace ventarol::test_support {

// Sets one variable and restores what it was (or its absence) at the end of the scope.
class ScopedVariable {
  public:
    ScopedVariable(std::string name, const std::string& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) {
            old_ = old;
        }
        ::setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// A fresh folder that TMPDIR points at, so that whatever the code under test writes there can be
// seen and nowhere else; TMPDIR is restored and the folder removed at the end.
class TemporaryFolder {
  public:
    TemporaryFolder() : path_(make()), tmpdir_("TMPDIR", path_.string()) {}
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Empties the folder (after a hand-off that wrote into it).
    void clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            std::filesystem::remove_all(entry.path());
        }
    }

  private:
    static std::filesystem::path make() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ventarol-tmp-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        return pattern;
    }

    std::filesystem::path path_;
    ScopedVariable tmpdir_;
};

}  // namespace ventarol::test_support
