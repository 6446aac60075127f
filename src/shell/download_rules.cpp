#include "shell/download_rules.hpp"

#include <algorithm>

#include "base/url_percent.hpp"
#include "base/utf8.hpp"

namespace ventarol::shell {

namespace {

constexpr std::string_view kFallbackName = "download";
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Where the extension starts ("relatorio.pdf" -> 9); npos for none (a leading dot is none).
std::size_t extension_start(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == 0 || dot == std::string_view::npos ? std::string_view::npos : dot;
}

// Whether a character may stand in a file name. Control characters (C0, DEL and C1) and the
// formatting characters that change the direction of the text around them (the marks, embeddings,
// overrides and isolates) never may: shown in the window or in a file manager they could make a
// name read as another, with another extension than the one written.
bool allowed_in_name(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        return false;
    }
    const bool mark = c == 0x061C || c == 0x200E || c == 0x200F;
    const bool embedding_or_override = c >= 0x202A && c <= 0x202E;
    const bool isolate = c >= 0x2066 && c <= 0x2069;
    return !mark && !embedding_or_override && !isolate;
}

// `name` without the characters a name may not hold; a byte that is not well-formed UTF-8
// becomes U+FFFD, so that the name shown is the name written.
std::string allowed_characters(std::string_view name) {
    std::string clean;
    clean.reserve(name.size());
    for (std::size_t pos = 0; pos < name.size();) {
        const auto step = base::decode_utf8_step(name, pos);
        if (!step.valid) {
            clean += kReplacementCharacter;
        } else if (allowed_in_name(step.scalar)) {
            clean += name.substr(pos, step.length);
        }
        pos += step.length;
    }
    return clean;
}

std::string_view trim(std::string_view text, std::string_view characters) {
    // Once a first character to keep exists, the search from the end must find one too. For "  ab
    // " they are at 2 and 3, giving length 2.
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

}  // namespace

bool same_origin_download(const base::Url& download, const base::Url& page) {
    std::optional<base::Url> inner;
    // A blob address carries the address of its maker in its path, so that inner address is the
    // one compared.
    if (download.scheme() == "blob") {
        auto parsed = base::Url::parse(download.path());
        if (!parsed) {
            return false;
        }
        inner = std::move(*parsed);
    }
    const base::Url& source = inner ? *inner : download;
    // Two addresses without a host must not count as equal, and the comparison below dereferences
    // both hosts.
    if (source.scheme() == "blob" || source.scheme() == "data" || !source.host() || !page.host()) {
        return false;
    }
    return source.scheme() == page.scheme() && *source.host() == *page.host() &&
           source.port() == page.port();
}

bool is_attachment(std::string_view content_disposition) {
    // Without a semicolon find gives npos and substr takes the whole value. "Attachment ;
    // filename=x" is cut to "Attachment", which matches because ASCII capitals are lowered.
    const auto type = trim(content_disposition.substr(0, content_disposition.find(';')), kBlanks);
    constexpr std::string_view kAttachment = "attachment";
    return type.size() == kAttachment.size() &&
           std::ranges::equal(type, kAttachment, [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
           });
}

std::filesystem::path download_folder(const std::optional<std::string>& from_environment,
                                      const std::optional<std::string>& from_user_dirs,
                                      const std::filesystem::path& home) {
    // An empty variable counts as unset, so the user-dirs entry still gets its turn.
    const auto& configured =
        from_environment && !from_environment->empty() ? from_environment : from_user_dirs;
    if (configured && !configured->empty()) {
        // Compared by components, without a trailing separator: "/home/ana/x/" is inside
        // "/home/ana", "/home/ana/." and "/home/anabela" are not.
        const auto folder =
            (std::filesystem::path{*configured}.lexically_normal() / "").parent_path();
        // The relative path is "." for the home itself and starts with ".." outside it: from
        // "/home/ana", "/home/anabela" gives "../anabela". It is empty when the two cannot be
        // related, as with a relative folder.
        const auto inside = folder.lexically_relative((home.lexically_normal() / "").parent_path());
        if (folder.is_absolute() && home.is_absolute() && !inside.empty() && inside != "." &&
            *inside.begin() != "..") {
            return folder;
        }
    }
    return home / "Downloads";
}

std::string download_file_name(std::string_view suggested) {
    const auto separator = suggested.find_last_of("/\\");
    if (separator != std::string_view::npos) {
        suggested = suggested.substr(separator + 1);
    }
    const std::string clean = allowed_characters(suggested);
    // Blanks and dots in front, in any mix, all go: no name may start with a dot.
    std::string_view name = clean;
    name = trim(name.substr(std::min(name.find_first_not_of(". \t"), name.size())), kBlanks);
    if (name.empty()) {
        return std::string{kFallbackName};
    }
    if (name.size() <= kMaxNameBytes) {
        return std::string{name};
    }
    const auto dot = extension_start(name);
    const auto extension = dot != std::string_view::npos && name.size() - dot < kMaxNameBytes / 2
                               ? name.substr(dot)
                               : std::string_view{};
    return std::string{base::utf8_prefix(name, kMaxNameBytes - extension.size())} +
           std::string{extension};
}

std::string document_name(std::string_view suggested, std::string_view address) {
    if (!suggested.empty()) {
        return download_file_name(suggested);
    }
    const auto url = base::Url::parse(address);
    if (!url) {
        return download_file_name("");
    }
    const std::string_view path = url->path();
    // Without a slash, npos + 1 wraps to 0 and the whole path is used. Decoding comes before
    // cleaning so that an encoded separator is cut too: "a%2Fb.pdf" gives "b.pdf".
    return download_file_name(base::percent_decode(path.substr(path.rfind('/') + 1)));
}

std::string asking_host(std::string_view address) {
    auto url = base::Url::parse(address);
    if (url && url->scheme() == "blob") {
        url = base::Url::parse(url->path());
    }
    if (!url || !url->host()) {
        return {};
    }
    return std::string{*url->host()};
}

std::string numbered_name(const std::string& name, unsigned number) {
    // Only the last extension counts: "a.tar.gz" with 1 gives "a.tar (1).gz".
    const auto dot = extension_start(name);
    const auto stem = dot == std::string::npos ? name : name.substr(0, dot);
    const auto extension = dot == std::string::npos ? std::string{} : name.substr(dot);
    return stem + " (" + std::to_string(number) + ")" + extension;
}

std::filesystem::path free_path(const std::filesystem::path& folder, const std::string& name,
                                const std::function<bool(const std::filesystem::path&)>& taken) {
    auto path = folder / name;
    for (unsigned number = 1; taken(path); ++number) {
        // Numbers the original name each time, so suffixes do not pile up as "x (1) (2)".
        path = folder / numbered_name(name, number);
    }
    return path;
}

}  // namespace ventarol::shell
