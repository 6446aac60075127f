/*
 * Decides which page commands a page may call. `build` turns the permission catalogue and one
 * capability into a granted and a denied table, keyed by command, and the constructor then
 * compiles the label patterns found in the granted one. `judge` is const and reads these members
 * without changing them: a denial is looked up first, then the grant entries are filtered by page
 * origin and by label. A command, origin or label that nothing names is refused.
 */
#include "settings/access_policy.hpp"

#include <algorithm>
#include <utility>

#include "settings/names.hpp"

namespace ventarol::settings {

namespace {

// ---- The application's permissions and the one capability that grants them ----

constexpr std::string_view kRemoteScheme = "https";
constexpr std::string_view kRemotePath = "/*";

constexpr std::string_view kNotAllowedPrefix = "Command ";
constexpr std::string_view kNotAllowedSuffix = " not allowed by ACL";

// The application's own manifest. The shell's and the updater's manifests are not carried:
// nothing is ever granted from them, so they would only be dead data.
std::vector<Permission> application_permissions() {
    // The second field of a permission lists allowed commands and the third denied ones, so
    // `allow` and `deny` differ only in which list stays empty.
    auto allow = [](std::string_view id, std::string_view command) {
        return Permission{std::string{id}, {std::string{command}}, {}};
    };
    auto deny = [](std::string_view id, std::string_view command) {
        return Permission{std::string{id}, {}, {std::string{command}}};
    };
    return {
        allow("allow-instalar-atualizacao", kInstallCommand),
        allow("allow-verificar-atualizacao", kCheckCommand),
        allow("allow-versao-app", kVersionCommand),
        deny("deny-instalar-atualizacao", kInstallCommand),
        deny("deny-verificar-atualizacao", kCheckCommand),
        deny("deny-versao-app", kVersionCommand),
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

// Fails when `site_host` does not form a valid URL pattern. The permission names must match
// identifiers in the catalogue exactly, since `resolve` looks them up by text.
base::Result<Capability> main_window_capability(std::string_view site_host) {
    VENTAROL_TRY(pattern, base::UrlPattern::create(kRemoteScheme, site_host, kRemotePath));
    return Capability{
        .windows = {std::string{kMainWindowLabel}},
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

// Builds one entry per page context, then copies the whole set under each command of each listed
// permission. With local content and one remote pattern that is two entries per command, so three
// allow permissions give three granted keys with two entries each, and the denied table stays
// empty.
base::Result<ResolvedTables> resolve(const Capability& capability,
                                     const std::vector<Permission>& catalogue) {
    // Checked here so that a malformed label is reported; `compile_patterns` would only turn it
    // into a pattern that matches nothing.
    for (const auto& window : capability.windows) {
        VENTAROL_TRY_VOID(base::check_wildcard(window));
    }

    std::vector<GrantEntry> entries;
    if (capability.local) {
        // The webview list stays empty, so these entries can match by window label alone.
        entries.push_back(
            GrantEntry{{.local = true, .remote = std::nullopt}, capability.windows, {}});
    }
    for (const auto& pattern : capability.remote) {
        entries.push_back(GrantEntry{{.local = false, .remote = pattern}, capability.windows, {}});
    }

    ResolvedTables tables;
    for (const auto& id : capability.permissions) {
        const auto permission = std::ranges::find(catalogue, id, &Permission::identifier);
        // An unknown identifier fails the whole build instead of leaving a command out unnoticed.
        if (permission == catalogue.end()) {
            return base::fail("unknown permission \"" + id + "\"");
        }
        for (const auto& command : permission->allowed) {
            // Appending keeps the entries of an earlier permission that names the same command;
            // assigning would drop them.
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
    // A local entry never admits a remote page, nor a remote entry a local one. A remote origin
    // without a URL matches no entry.
    if (context.local) {
        return origin.local;
    }
    return !origin.local && context.remote && origin.url && context.remote->matches(*origin.url);
}

// Each pattern text of the tables, compiled; one that does not compile is kept as nullopt and
// matches nothing.
AccessPolicy::Patterns compile_patterns(const AccessPolicy::Table& granted) {
    // Takes the granted table only, because `judge` does not compare labels for denials. A text
    // shared by several entries, such as "main", is compiled once.
    AccessPolicy::Patterns patterns;
    for (const auto& [command, entries] : granted) {
        for (const auto& entry : entries) {
            for (const auto* list : {&entry.windows, &entry.webviews}) {
                for (const auto& text : *list) {
                    if (!patterns.contains(text)) {
                        auto compiled = base::WildcardPattern::compile(text);
                        patterns.emplace(
                            text, compiled ? std::optional(std::move(*compiled)) : std::nullopt);
                    }
                }
            }
        }
    }
    return patterns;
}

}  // namespace

// `patterns_` is built from the member `granted_`, as the parameter has been moved from by then.
// This relies on `granted_` being declared before `patterns_` in the class.
AccessPolicy::AccessPolicy(Table granted, Table denied, std::vector<Permission> catalogue)
    : granted_(std::move(granted)),
      denied_(std::move(denied)),
      catalogue_(std::move(catalogue)),
      patterns_(compile_patterns(granted_)) {}

bool AccessPolicy::any_matches(const std::vector<std::string>& patterns,
                               std::string_view label) const {
    // A text that is missing from the map or did not compile counts as no match, so it cannot
    // widen access.
    return std::ranges::any_of(patterns, [&](const std::string& text) {
        const auto compiled = patterns_.find(text);
        return compiled != patterns_.end() && compiled->second && compiled->second->matches(label);
    });
}

base::Result<AccessPolicy> AccessPolicy::build(std::string_view site_host) {
    auto catalogue = application_permissions();
    VENTAROL_TRY(capability, main_window_capability(site_host));
    VENTAROL_TRY(tables, resolve(*capability, catalogue));
    return AccessPolicy(std::move(tables->granted), std::move(tables->denied),
                        std::move(catalogue));
}

std::optional<std::vector<GrantEntry>> AccessPolicy::judge(std::string_view command,
                                                           std::string_view window_label,
                                                           std::string_view webview_label,
                                                           const Origin& origin) const {
    // 1. A denial for this origin wins over any grant.
    if (const auto denied = denied_.find(command); denied != denied_.end()) {
        // Labels are left out on purpose of this test: a denial holds for every window and webview
        // of a matching origin.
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
        // Either label is enough. For "versao_app" from window "main" on local content, the local
        // entry is kept and the remote one skipped; from a window "other", both are skipped and
        // the call is refused.
        if (context_matches(entry.context, origin) && (any_matches(entry.webviews, webview_label) ||
                                                       any_matches(entry.windows, window_label))) {
            selected.push_back(entry);
        }
    }
    // 4. Accept only with at least one entry.
    if (selected.empty()) {
        return std::nullopt;
    }
    // The entries are copies, so they stay valid after the policy is gone.
    return selected;
}

std::string not_allowed_text(std::string_view command) {
    std::string text{kNotAllowedPrefix};
    text += command;
    text += kNotAllowedSuffix;
    return text;
}

}  // namespace ventarol::settings
