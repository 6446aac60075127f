#pragma once

// The program's own context with test pages in place of its packaged content: pages compressed
// as the build packs them (brotli), read from fixture files, and a policy granting commands to
// the window "main" on local pages. Link PkgConfig::BROTLIENC.

#include <brotli/encode.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "settings/context.hpp"
#include "shell/page_scripts.hpp"

namespace ventarol::test_support {

// `text` compressed with brotli; throws when the encoder fails.
inline std::vector<std::uint8_t> brotli(std::string_view text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t size = out.size();
    if (BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE,
                              text.size(), reinterpret_cast<const std::uint8_t*>(text.data()),
                              &size, out.data()) != BROTLI_TRUE) {
        throw std::runtime_error("brotli could not compress a test page");
    }
    out.resize(size);
    return out;
}

// The whole of a fixture file; throws when it cannot be read.
inline std::string read_fixture(const std::filesystem::path& path) {
    std::ifstream in{path, std::ios::binary};
    if (!in) {
        throw std::runtime_error("cannot read the fixture " + path.string());
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The context refers to the compressed pages: keep this alive while it is used.
struct PackagedPages {
    // Path ("/index.html") to the page compressed (see brotli).
    std::map<std::string, std::vector<std::uint8_t>> pages;

    settings::ApplicationContext make(const std::vector<std::string>& granted) const {
        settings::PackagedContent::Table table;
        for (const auto& [path, bytes] : pages) {
            table.emplace(path, bytes);
        }
        auto context = settings::build_context(settings::PackagedContent{std::move(table)},
                                               shell::page_scripts());
        settings::AccessPolicy::Table grants;
        for (const auto& command : granted) {
            grants[command] = {settings::GrantEntry{{true, std::nullopt}, {"main"}, {}}};
        }
        context.access_policy = settings::AccessPolicy{std::move(grants), {}, {}};
        return context;
    }
};

}  // namespace ventarol::test_support
