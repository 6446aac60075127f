#include "settings/access_policy.hpp"

#include <algorithm>
#include <utility>

namespace ventarol::settings {

namespace {

// ---- The application's permissions and the one capability that grants them ----

constexpr std::string_view kVersaoApp = "versao_app";
constexpr std::string_view kVerificarAtualizacao = "verificar_atualizacao";
constexpr std::string_view kInstalarAtualizacao = "instalar_atualizacao";

constexpr std::string_view kMainWindow = "main";
constexpr std::string_view kRemoteScheme = "https";
constexpr std::string_view kRemotePath = "/*";

constexpr std::string_view kNotAllowedPrefix = "Command ";
constexpr std::string_view kNotAllowedSuffix = " not allowed by ACL";

// The application's own manifest. The shell's and the updater's manifests are not carried:
// nothing is ever granted from them, so they would only be dead data.
std::vector<Permission> application_permissions() {
    auto allow = [](std::string_view id, std::string_view command) {
        return Permission{std::string{id}, {std::string{command}}, {}};
    };
    auto deny = [](std::string_view id, std::string_view command) {
        return Permission{std::string{id}, {}, {std::string{command}}};
    };
    return {
        allow("allow-instalar-atualizacao", kInstalarAtualizacao),
        allow("allow-verificar-atualizacao", kVerificarAtualizacao),
        allow("allow-versao-app", kVersaoApp),
        deny("deny-instalar-atualizacao", kInstalarAtualizacao),
        deny("deny-verificar-atualizacao", kVerificarAtualizacao),
        deny("deny-versao-app", kVersaoApp),
    };
}

// A capability: which windows, which pages (local content and remote URL patterns) and which
// permissions. Resolving it yields one grant entry per page context for every command.
struct Capability {
    std::vector<std::string> windows;
    bool local = false;
    std::vector<base::UrlPattern> remote;
    std::vector<std::string> permissions;
};

base::Result<Capability> main_window_capability(std::string_view site_host) {
    auto pattern = base::UrlPattern::create(kRemoteScheme, site_host, kRemotePath);
    if (!pattern) {
        return std::unexpected(pattern.error());
    }
    return Capability{
        .windows = {std::string{kMainWindow}},
        .local = true,
        .remote = {std::move(*pattern)},
        .permissions = {"allow-versao-app", "allow-verificar-atualizacao",
                        "allow-instalar-atualizacao"},
    };
}

struct ResolvedTables {
    AccessPolicy::Table granted;
    AccessPolicy::Table denied;
};

base::Result<ResolvedTables> resolve(const Capability& capability,
                                     const std::vector<Permission>& catalogue) {
    for (const auto& window : capability.windows) {
        if (auto checked = check_wildcard(window); !checked) {
            return std::unexpected(checked.error());
        }
    }

    std::vector<GrantEntry> entries;
    if (capability.local) {
        entries.push_back(
            GrantEntry{{.local = true, .remote = std::nullopt}, capability.windows, {}});
    }
    for (const auto& pattern : capability.remote) {
        entries.push_back(GrantEntry{{.local = false, .remote = pattern}, capability.windows, {}});
    }

    ResolvedTables tables;
    for (const auto& id : capability.permissions) {
        const auto permission = std::ranges::find(catalogue, id, &Permission::identifier);
        if (permission == catalogue.end()) {
            return base::fail("unknown permission \"" + id + "\"");
        }
        for (const auto& command : permission->allowed) {
            auto& list = tables.granted[command];
            list.insert(list.end(), entries.begin(), entries.end());
        }
        for (const auto& command : permission->denied) {
            auto& list = tables.denied[command];
            list.insert(list.end(), entries.begin(), entries.end());
        }
    }
    return tables;
}

// ---- Judging a call ----

bool context_matches(const ExecutionContext& context, const Origin& origin) {
    if (context.local) {
        return origin.local;
    }
    return !origin.local && context.remote && origin.url && context.remote->matches(*origin.url);
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
    return std::ranges::any_of(patterns,
                               [&](const std::string& p) { return wildcard_match(p, label); });
}

// ---- Wildcard patterns ----

// Decodes UTF-8 into code points. A byte that starts no valid sequence stands for itself,
// mapped into the low-surrogate range that valid UTF-8 never yields, so any text decodes.
std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1Fu;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0Fu;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07u;
            minimum = 0x10000;
        }
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        valid = valid && cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (valid) {
            out.push_back(cp);
            i += length;
        } else {
            out.push_back(0xDC00 | lead);
            i += 1;
        }
    }
    return out;
}

struct Token {
    enum class Kind { literal, any_one, any_run, char_class };
    Kind kind = Kind::literal;
    char32_t ch = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges{};  // inclusive, for char_class

    bool accepts(char32_t c) const {
        switch (kind) {
            case Kind::literal:
                return c == ch;
            case Kind::any_one:
                return true;
            case Kind::char_class: {
                const bool in = std::ranges::any_of(
                    ranges, [c](const auto& r) { return r.first <= c && c <= r.second; });
                return in != negated;
            }
            case Kind::any_run:
                break;
        }
        return false;
    }
};

constexpr std::string_view kUnclosedClass = "unclosed character class in pattern \"";

// Splits a pattern into tokens. Inside brackets a leading '!' negates, a ']' right after
// the opening (or after '!') is literal, and "a-z" is a range; consecutive '*' are one run.
base::Result<std::vector<Token>> compile(std::string_view pattern) {
    const std::u32string p = decode_utf8(pattern);
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < p.size()) {
        const char32_t c = p[i];
        if (c == U'*') {
            if (tokens.empty() || tokens.back().kind != Token::Kind::any_run) {
                tokens.push_back({.kind = Token::Kind::any_run});
            }
            ++i;
        } else if (c == U'?') {
            tokens.push_back({.kind = Token::Kind::any_one});
            ++i;
        } else if (c == U'[') {
            Token token{.kind = Token::Kind::char_class};
            std::size_t j = i + 1;
            if (j < p.size() && p[j] == U'!') {
                token.negated = true;
                ++j;
            }
            bool first = true;
            while (j < p.size() && (first || p[j] != U']')) {
                if (j + 2 < p.size() && p[j + 1] == U'-' && p[j + 2] != U']') {
                    token.ranges.emplace_back(p[j], p[j + 2]);
                    j += 3;
                } else {
                    token.ranges.emplace_back(p[j], p[j]);
                    j += 1;
                }
                first = false;
            }
            if (j >= p.size()) {
                return base::fail(std::string{kUnclosedClass} + std::string{pattern} + "\"");
            }
            tokens.push_back(std::move(token));
            i = j + 1;
        } else {
            tokens.push_back({.kind = Token::Kind::literal, .ch = c});
            ++i;
        }
    }
    return tokens;
}

// Whole-text match with backtracking to the most recent run only, which suffices because a
// later run can absorb anything an earlier one would have.
bool match_tokens(const std::vector<Token>& tokens, const std::u32string& text) {
    std::size_t t = 0;
    std::size_t s = 0;
    std::optional<std::size_t> run_token;
    std::size_t run_text = 0;
    while (s < text.size()) {
        if (t < tokens.size() && tokens[t].kind == Token::Kind::any_run) {
            run_token = t++;
            run_text = s;
        } else if (t < tokens.size() && tokens[t].accepts(text[s])) {
            ++t;
            ++s;
        } else if (run_token) {
            t = *run_token + 1;
            s = ++run_text;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].kind == Token::Kind::any_run) {
        ++t;
    }
    return t == tokens.size();
}

}  // namespace

AccessPolicy::AccessPolicy(Table granted, Table denied, std::vector<Permission> catalogue)
    : granted_(std::move(granted)), denied_(std::move(denied)), catalogue_(std::move(catalogue)) {}

base::Result<AccessPolicy> AccessPolicy::build(std::string_view site_host) {
    auto catalogue = application_permissions();
    auto capability = main_window_capability(site_host);
    if (!capability) {
        return std::unexpected(capability.error());
    }
    auto tables = resolve(*capability, catalogue);
    if (!tables) {
        return std::unexpected(tables.error());
    }
    return AccessPolicy(std::move(tables->granted), std::move(tables->denied),
                        std::move(catalogue));
}

std::optional<std::vector<GrantEntry>> AccessPolicy::judge(std::string_view command,
                                                           std::string_view window_label,
                                                           std::string_view webview_label,
                                                           const Origin& origin) const {
    // 1. A denial for this origin wins over any grant.
    if (const auto denied = denied_.find(command); denied != denied_.end()) {
        if (std::ranges::any_of(denied->second, [&](const GrantEntry& entry) {
                return context_matches(entry.context, origin);
            })) {
            return std::nullopt;
        }
    }
    // 2. No grant entries, no call.
    const auto granted = granted_.find(command);
    if (granted == granted_.end()) {
        return std::nullopt;
    }
    // 3. Keep the entries for this origin that name the calling webview or window.
    std::vector<GrantEntry> selected;
    for (const auto& entry : granted->second) {
        if (context_matches(entry.context, origin) && (any_matches(entry.webviews, webview_label) ||
                                                       any_matches(entry.windows, window_label))) {
            selected.push_back(entry);
        }
    }
    // 4. Accept only with at least one entry.
    if (selected.empty()) {
        return std::nullopt;
    }
    return selected;
}

std::string not_allowed_text(std::string_view command) {
    std::string text{kNotAllowedPrefix};
    text += command;
    text += kNotAllowedSuffix;
    return text;
}

bool wildcard_match(std::string_view pattern, std::string_view text) {
    const auto tokens = compile(pattern);
    return tokens && match_tokens(*tokens, decode_utf8(text));
}

base::Result<void> check_wildcard(std::string_view pattern) {
    if (auto tokens = compile(pattern); !tokens) {
        return std::unexpected(tokens.error());
    }
    return {};
}

}  // namespace ventarol::settings
