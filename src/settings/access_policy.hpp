#pragma once

// Page access policy: which page commands may be called from which window and page.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/url.hpp"
#include "base/url_pattern.hpp"
#include "base/wildcard.hpp"

namespace ventarol::settings {

// Where the calling page comes from: packaged content (local) or the network (remote).
struct Origin {
    bool local = false;
    std::optional<base::Url> url;  // the page's full URL when remote

    static Origin make_local() { return Origin{true, std::nullopt}; }
    static Origin make_remote(base::Url u) { return Origin{false, std::move(u)}; }
};

// Execution context of a grant: local content, or remote pages matching a URL pattern.
struct ExecutionContext {
    bool local = false;
    std::optional<base::UrlPattern> remote;  // set when not local
};

struct GrantEntry {
    ExecutionContext context;
    std::vector<std::string> windows;   // wildcard patterns over the window label
    std::vector<std::string> webviews;  // wildcard patterns over the webview label
};

struct Permission {
    std::string identifier;
    std::vector<std::string> allowed;
    std::vector<std::string> denied;
};

class AccessPolicy {
  public:
    using Table = std::map<std::string, std::vector<GrantEntry>, std::less<>>;
    // The label patterns of the granted entries by their text, compiled once.
    using Patterns = std::map<std::string, std::optional<base::WildcardPattern>, std::less<>>;

    AccessPolicy(Table granted, Table denied, std::vector<Permission> catalogue);

    // The policy of this program: the three page commands, for window "main", from the
    // start page and from https pages of `site_host`. Fails when a pattern does not parse.
    static base::Result<AccessPolicy> build(std::string_view site_host);

    // The grant entries that admit the call, or nullopt when it is refused.
    std::optional<std::vector<GrantEntry>> judge(std::string_view command,
                                                 std::string_view window_label,
                                                 std::string_view webview_label,
                                                 const Origin& origin) const;

    const Table& granted() const { return granted_; }
    const Table& denied() const { return denied_; }
    const std::vector<Permission>& catalogue() const { return catalogue_; }

  private:
    bool any_matches(const std::vector<std::string>& patterns, std::string_view label) const;

    Table granted_;
    Table denied_;
    std::vector<Permission> catalogue_;
    Patterns patterns_;
};

// Refusal text handed to the page: "Command {} not allowed by ACL".
std::string not_allowed_text(std::string_view command);

// The window and webview labels of grant entries are wildcard patterns.
using base::check_wildcard;
using base::wildcard_match;

}  // namespace ventarol::settings
