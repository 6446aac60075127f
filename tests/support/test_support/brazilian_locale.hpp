#pragma once

// The Brazilian locale (pt_BR.UTF-8, whose decimal separator is a comma) for tests that run
// code or a program under it. Where the system has not generated it, it is compiled once with
// localedef into a folder of the temporary directory, which LOCPATH then names for this process
// and the programs it starts.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ventarol::test_support {

inline constexpr char kBrazilianLocale[] = "pt_BR.UTF-8";

// Whether the locale can be had, compiling it when needed; sets LOCPATH when it was compiled.
// Call before any thread starts.
inline bool have_brazilian_locale() {
    const auto usable = [] {
        const locale_t found = ::newlocale(LC_ALL_MASK, kBrazilianLocale, nullptr);
        if (found == nullptr) {
            return false;
        }
        ::freelocale(found);
        return true;
    };
    if (usable()) {
        return true;
    }
    const auto folder = std::filesystem::temp_directory_path() / "ventarol-test-locales";
    std::filesystem::create_directories(folder);
    const auto target = folder / kBrazilianLocale;
    if (!std::filesystem::exists(target / "LC_NUMERIC")) {
        // localedef exits 1 for warnings about the source; the compiled locale is still whole.
        const std::string command =
            "localedef -i pt_BR -f UTF-8 '" + target.string() + "' 2>/dev/null";
        (void)std::system(command.c_str());
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    return usable();
}

}  // namespace ventarol::test_support
