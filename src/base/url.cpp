#include "base/url.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "base/ascii.hpp"
#include "base/url_host.hpp"
#include "base/url_percent.hpp"
#include "base/utf8.hpp"

namespace ventarol::base {

namespace {

constexpr std::string_view kRelativeWithoutBase = "relative URL without a base";
constexpr std::string_view kRelativeWithOpaqueBase = "relative URL with an opaque base";
constexpr std::string_view kInvalidPort = "invalid port number";
constexpr std::string_view kUrlTooLong = "URL too long";

constexpr int kEof = -1;

struct SpecialScheme {
    std::string_view scheme;
    std::optional<std::uint16_t> port;
};

// https://url.spec.whatwg.org/#special-scheme
constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

bool is_c0_control_or_space(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}
bool is_ascii_tab_or_newline(char c) {
    return c == '\t' || c == '\n' || c == '\r';
}

// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot_segment(std::string_view s) {
    return s == "." || equals_ignoring_ascii_case(s, "%2e");
}

// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot_segment(std::string_view s) {
    return s == ".." || equals_ignoring_ascii_case(s, ".%2e") ||
           equals_ignoring_ascii_case(s, "%2e.") || equals_ignoring_ascii_case(s, "%2e%2e");
}

// https://url.spec.whatwg.org/#windows-drive-letter
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2)))
        return false;
    if (s.size() == 2)
        return true;
    const char third = s[2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

// The first segment of a serialised, non-opaque path ("/C:/a" gives "C:").
std::string_view first_segment(std::string_view path) {
    if (path.empty())
        return {};
    const std::size_t end = path.find('/', 1);
    return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

// Removes leading and trailing C0 controls and spaces, and every tab and newline; input that
// is not UTF-8 is decoded with replacement first. Copies only when something changes.
std::string_view prepare_input(std::string_view input, std::string& storage) {
    while (!input.empty() && is_c0_control_or_space(input.front()))
        input.remove_prefix(1);
    while (!input.empty() && is_c0_control_or_space(input.back()))
        input.remove_suffix(1);
    const bool has_tab_or_newline = std::ranges::any_of(input, is_ascii_tab_or_newline);
    const bool valid = is_valid_utf8(input);
    if (!has_tab_or_newline && valid)
        return input;
    storage = valid ? std::string(input) : replace_invalid_utf8(input);
    std::erase_if(storage, is_ascii_tab_or_newline);
    return storage;
}

}  // namespace

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    for (const auto& special : kSpecialSchemes) {
        if (special.scheme == scheme)
            return special.port;
    }
    return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
    return std::ranges::any_of(kSpecialSchemes,
                               [&](const SpecialScheme& s) { return s.scheme == scheme; });
}

std::string_view Url::scheme() const {
    return std::string_view(href_).substr(0, scheme_end_);
}

std::string_view Url::username() const {
    return std::string_view(href_).substr(username_start_, username_end_ - username_start_);
}

std::string_view Url::password() const {
    return std::string_view(href_).substr(password_start_, password_end_ - password_start_);
}

std::optional<std::string_view> Url::host() const {
    if (!has_host_)
        return std::nullopt;
    return std::string_view(href_).substr(host_start_, host_end_ - host_start_);
}

std::optional<std::uint16_t> Url::port() const {
    return port_;
}

std::string_view Url::path() const {
    return std::string_view(href_).substr(path_start_, path_end_ - path_start_);
}

std::optional<std::string_view> Url::query() const {
    if (!query_start_)
        return std::nullopt;
    const std::size_t end = fragment_start_ ? *fragment_start_ - 1 : href_.size();
    return std::string_view(href_).substr(*query_start_, end - *query_start_);
}

std::optional<std::string_view> Url::fragment() const {
    if (!fragment_start_)
        return std::nullopt;
    return std::string_view(href_).substr(*fragment_start_);
}

bool Url::is_special() const {
    return is_special_scheme(scheme());
}

// The basic URL parser (https://url.spec.whatwg.org/#concept-basic-url-parser), without
// encoding override, URL or state override. The URL record is kept as components while
// parsing (the path as its serialisation, "/a/b") and serialised once at the end.
class UrlParser {
  public:
    UrlParser(std::string_view input, const Url* base) : input_(input), base_(base) {}

    Result<Url> run();

  private:
    enum class State {
        scheme_start,
        scheme,
        no_scheme,
        special_relative_or_authority,
        path_or_authority,
        relative,
        relative_slash,
        special_authority_slashes,
        special_authority_ignore_slashes,
        authority,
        host,
        port,
        file,
        file_slash,
        file_host,
        path_start,
        path,
        opaque_path,
        query,
        fragment,
    };

    int code_point_at(std::size_t i) const {
        return i < input_.size() ? static_cast<unsigned char>(input_[i]) : kEof;
    }
    // The input after the current code point.
    std::string_view remaining() const {
        return pointer_ + 1 <= input_.size() ? input_.substr(pointer_ + 1) : std::string_view{};
    }
    bool special() const { return special_; }
    bool is_special_backslash(int c) const { return special_ && c == '\\'; }

    void set_scheme(std::string scheme) {
        scheme_ = std::move(scheme);
        special_ = is_special_scheme(scheme_);
    }
    void copy_authority_from_base();
    void copy_path_from_base() { path_ = std::string(base_->path()); }
    void copy_query_from_base() {
        if (auto q = base_->query()) {
            query_ = std::string(*q);
        } else {
            query_.reset();
        }
    }
    void shorten_path();
    void append_segment(std::string_view segment) {
        path_ += '/';
        path_ += segment;
    }
    Result<Url> serialize() const;

    std::string_view input_;
    const Url* base_;
    std::size_t pointer_ = 0;

    // The URL record.
    std::string scheme_;
    bool special_ = false;
    std::string username_;
    std::string password_;
    std::optional<std::string> host_;
    std::optional<std::uint16_t> port_;
    std::string path_;
    bool opaque_path_ = false;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

void UrlParser::copy_authority_from_base() {
    username_ = std::string(base_->username());
    password_ = std::string(base_->password());
    if (auto h = base_->host()) {
        host_ = std::string(*h);
    } else {
        host_.reset();
    }
    port_ = base_->port();
}

// https://url.spec.whatwg.org/#shorten-a-urls-path
void UrlParser::shorten_path() {
    // 3. A file URL's lone drive letter stays.
    if (scheme_ == "file" && path_.size() == 3 &&
        is_normalized_windows_drive_letter(first_segment(path_))) {
        return;
    }
    // 4. Remove the last segment, if any.
    const std::size_t last = path_.rfind('/');
    if (last != std::string::npos)
        path_.resize(last);
}

Result<Url> UrlParser::run() {
    // https://url.spec.whatwg.org/#concept-basic-url-parser
    // 5-7. The buffer and the flags start empty; the pointer at the first code point.
    std::string buffer;
    buffer.reserve(input_.size());
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    // 3. Begin in the scheme start state.
    State state = State::scheme_start;

    // 8. Run the state machine once per code point, and once more for the end of input.
    // The pointer may step back to before the first code point; unsigned wrap-around makes
    // the next increment bring it back to 0.
    for (;; ++pointer_) {
        const int c = code_point_at(pointer_);
        switch (state) {
            // https://url.spec.whatwg.org/#scheme-start-state
            case State::scheme_start:
                if (is_ascii_alpha(c)) {
                    // 1. A letter starts the scheme.
                    buffer += to_ascii_lower(static_cast<char>(c));
                    state = State::scheme;
                } else {
                    // 2. Anything else means there is no scheme; read this code point again.
                    state = State::no_scheme;
                    --pointer_;
                }
                break;

            // https://url.spec.whatwg.org/#scheme-state
            case State::scheme:
                if (is_url_scheme_code_point(c)) {
                    // 1. Collect the scheme in lower case.
                    buffer += to_ascii_lower(static_cast<char>(c));
                } else if (c == ':') {
                    // 2.2-2.4. The scheme is complete.
                    set_scheme(buffer);  // copied: the buffer keeps its capacity
                    buffer.clear();
                    if (scheme_ == "file") {
                        // 2.5. File URLs have a state of their own.
                        state = State::file;
                    } else if (special() && base_ != nullptr && base_->scheme() == scheme_) {
                        // 2.6. Same special scheme as the base: may be relative to it.
                        state = State::special_relative_or_authority;
                    } else if (special()) {
                        // 2.7. Other special URLs need an authority.
                        state = State::special_authority_slashes;
                    } else if (remaining().starts_with('/')) {
                        // 2.8. "scheme:/" is a path or an authority.
                        state = State::path_or_authority;
                        ++pointer_;
                    } else {
                        // 2.9. Anything else is an opaque path.
                        opaque_path_ = true;
                        state = State::opaque_path;
                    }
                } else {
                    // 3. Not a scheme after all: start over without one.
                    buffer.clear();
                    state = State::no_scheme;
                    pointer_ = std::numeric_limits<std::size_t>::max();
                }
                break;

            // https://url.spec.whatwg.org/#no-scheme-state
            case State::no_scheme:
                if (base_ == nullptr) {
                    // 1. Nothing to be relative to.
                    return fail(kRelativeWithoutBase);
                }
                if (base_->has_opaque_path() && c != '#') {
                    // 1. An opaque-path base only takes a fragment.
                    return fail(kRelativeWithOpaqueBase);
                }
                if (base_->has_opaque_path()) {
                    // 2. Keep the base up to its query and take the new fragment.
                    set_scheme(std::string(base_->scheme()));
                    path_ = std::string(base_->path());
                    opaque_path_ = true;
                    copy_query_from_base();
                    fragment_.emplace();
                    state = State::fragment;
                } else if (base_->scheme() != "file") {
                    // 3. Relative to a non-file base.
                    state = State::relative;
                    --pointer_;
                } else {
                    // 4. Relative to a file base.
                    state = State::file;
                    --pointer_;
                }
                break;

            // https://url.spec.whatwg.org/#special-relative-or-authority-state
            case State::special_relative_or_authority:
                if (c == '/' && remaining().starts_with('/')) {
                    // 1. "//" starts the authority.
                    state = State::special_authority_ignore_slashes;
                    ++pointer_;
                } else {
                    // 2. Otherwise it is relative to the base.
                    state = State::relative;
                    --pointer_;
                }
                break;

            // https://url.spec.whatwg.org/#path-or-authority-state
            case State::path_or_authority:
                if (c == '/') {
                    // 1. A second '/' starts the authority.
                    state = State::authority;
                } else {
                    // 2. Otherwise this is the path.
                    state = State::path;
                    --pointer_;
                }
                break;

            // https://url.spec.whatwg.org/#relative-state
            case State::relative:
                // 2. Take the base's scheme.
                set_scheme(std::string(base_->scheme()));
                if (c == '/' || is_special_backslash(c)) {
                    // 3-4. A slash leads to an authority or an absolute path.
                    state = State::relative_slash;
                } else {
                    // 5.1. Start from the base's authority, path and query.
                    copy_authority_from_base();
                    copy_path_from_base();
                    copy_query_from_base();
                    if (c == '?') {
                        // 5.2. A new query.
                        query_.emplace();
                        state = State::query;
                    } else if (c == '#') {
                        // 5.3. A new fragment.
                        fragment_.emplace();
                        state = State::fragment;
                    } else if (c != kEof) {
                        // 5.4. A relative path replaces the base's last segment.
                        query_.reset();
                        shorten_path();
                        state = State::path;
                        --pointer_;
                    }
                }
                break;

            // https://url.spec.whatwg.org/#relative-slash-state
            case State::relative_slash:
                if (special() && (c == '/' || c == '\\')) {
                    // 1. "//" (or with backslashes) on a special URL starts the authority.
                    state = State::special_authority_ignore_slashes;
                } else if (c == '/') {
                    // 2. "//" starts the authority.
                    state = State::authority;
                } else {
                    // 3. An absolute path on the base's authority.
                    copy_authority_from_base();
                    state = State::path;
                    --pointer_;
                }
                break;

            // https://url.spec.whatwg.org/#special-authority-slashes-state
            case State::special_authority_slashes:
                // 1-2. Skip "//" if present; special URLs get an authority regardless.
                state = State::special_authority_ignore_slashes;
                if (c == '/' && remaining().starts_with('/')) {
                    ++pointer_;
                } else {
                    --pointer_;
                }
                break;

            // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
            case State::special_authority_ignore_slashes:
                // 1-2. Skip any further slashes and backslashes.
                if (c != '/' && c != '\\') {
                    state = State::authority;
                    --pointer_;
                }
                break;

            // https://url.spec.whatwg.org/#authority-state
            case State::authority:
                if (c == '@') {
                    // 1.2. A second '@' belongs to the credentials.
                    if (at_sign_seen)
                        buffer.insert(0, "%40");
                    // 1.3.
                    at_sign_seen = true;
                    // 1.4. Split the buffer into username and password at its first ':'.
                    for (const char ch : buffer) {
                        if (ch == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        percent_encode_append(password_token_seen ? password_ : username_,
                                              std::string_view(&ch, 1), PercentEncodeSet::userinfo);
                    }
                    // 1.5.
                    buffer.clear();
                } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                           is_special_backslash(c)) {
                    // 2.1. Credentials without a host.
                    if (at_sign_seen && buffer.empty())
                        return fail(kEmptyHost);
                    // 2.2. Read the buffer again as the host.
                    pointer_ -= buffer.size() + 1;
                    buffer.clear();
                    state = State::host;
                } else {
                    // 3.
                    buffer += static_cast<char>(c);
                }
                break;

            // https://url.spec.whatwg.org/#host-state
            case State::host:
                if (c == ':' && !inside_brackets) {
                    // 2.1. A port needs a host.
                    if (buffer.empty())
                        return fail(kEmptyHost);
                    // 2.3-2.5. Parse the host; the port follows.
                    VENTAROL_TRY(host, parse_host(buffer, !special()));
                    host_ = std::move(*host);
                    buffer.clear();
                    state = State::port;
                } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                           is_special_backslash(c)) {
                    --pointer_;
                    // 3.1. Special URLs need a non-empty host.
                    if (special() && buffer.empty())
                        return fail(kEmptyHost);
                    // 3.3-3.5. Parse the host; the path follows.
                    VENTAROL_TRY(host, parse_host(buffer, !special()));
                    host_ = std::move(*host);
                    buffer.clear();
                    state = State::path_start;
                } else {
                    // 4. Brackets enclose an IPv6 address, whose ':' are not a port.
                    if (c == '[')
                        inside_brackets = true;
                    if (c == ']')
                        inside_brackets = false;
                    buffer += static_cast<char>(c);
                }
                break;

            // https://url.spec.whatwg.org/#port-state
            case State::port:
                if (is_ascii_digit(c)) {
                    // 1.
                    buffer += static_cast<char>(c);
                } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                           is_special_backslash(c)) {
                    if (!buffer.empty()) {
                        // 2.1.1-2.1.2. The port is decimal and at most 65535.
                        std::uint32_t port = 0;
                        for (const char digit : buffer) {
                            port = port * 10 + static_cast<std::uint32_t>(digit - '0');
                            if (port > 0xFFFF)
                                return fail(kInvalidPort);
                        }
                        // 2.1.3. The scheme's default port is not stored.
                        if (default_port(scheme_) == port) {
                            port_.reset();
                        } else {
                            port_ = static_cast<std::uint16_t>(port);
                        }
                        // 2.1.4.
                        buffer.clear();
                    }
                    // 2.3.
                    state = State::path_start;
                    --pointer_;
                } else {
                    // 3. Anything else is not a port.
                    return fail(kInvalidPort);
                }
                break;

            // https://url.spec.whatwg.org/#file-state
            case State::file:
                // 1-2. A file URL always has a host, empty by default.
                set_scheme("file");
                host_.emplace();
                if (c == '/' || c == '\\') {
                    // 3.
                    state = State::file_slash;
                } else if (base_ != nullptr && base_->scheme() == "file") {
                    // 4.1. Relative to the file base.
                    if (auto h = base_->host())
                        host_ = std::string(*h);
                    copy_path_from_base();
                    copy_query_from_base();
                    if (c == '?') {
                        // 4.2.
                        query_.emplace();
                        state = State::query;
                    } else if (c == '#') {
                        // 4.3.
                        fragment_.emplace();
                        state = State::fragment;
                    } else if (c != kEof) {
                        // 4.4.1.
                        query_.reset();
                        if (!starts_with_windows_drive_letter(input_.substr(pointer_))) {
                            // 4.4.2. A relative path replaces the base's last segment.
                            shorten_path();
                        } else {
                            // 4.4.3. A drive letter replaces the whole path.
                            path_.clear();
                        }
                        // 4.4.4.
                        state = State::path;
                        --pointer_;
                    }
                } else {
                    // 5.
                    state = State::path;
                    --pointer_;
                }
                break;

            // https://url.spec.whatwg.org/#file-slash-state
            case State::file_slash:
                if (c == '/' || c == '\\') {
                    // 1. "//" starts the file host.
                    state = State::file_host;
                } else {
                    if (base_ != nullptr && base_->scheme() == "file") {
                        // 2.1.1. Same host as the base.
                        if (auto h = base_->host())
                            host_ = std::string(*h);
                        // 2.1.2. Keep the base's drive letter unless the input names one.
                        if (!starts_with_windows_drive_letter(input_.substr(pointer_))) {
                            const std::string_view first = first_segment(base_->path());
                            if (is_normalized_windows_drive_letter(first))
                                append_segment(first);
                        }
                    }
                    // 2.2.
                    state = State::path;
                    --pointer_;
                }
                break;

            // https://url.spec.whatwg.org/#file-host-state
            case State::file_host:
                if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --pointer_;
                    if (is_windows_drive_letter(buffer)) {
                        // 1.1. "file://C:/" names a drive, not a host; the buffer carries on
                        // into the path.
                        state = State::path;
                    } else if (buffer.empty()) {
                        // 1.2. An empty host.
                        host_.emplace();
                        state = State::path_start;
                    } else {
                        // 1.3. Parse the host; "localhost" means the empty host.
                        VENTAROL_TRY(host, parse_host(buffer, !special()));
                        if (*host == "localhost")
                            host->clear();
                        host_ = std::move(*host);
                        buffer.clear();
                        state = State::path_start;
                    }
                } else {
                    // 2.
                    buffer += static_cast<char>(c);
                }
                break;

            // https://url.spec.whatwg.org/#path-start-state
            case State::path_start:
                if (special()) {
                    // 1. Special URLs always have a path; a slash is part of it.
                    state = State::path;
                    if (c != '/' && c != '\\')
                        --pointer_;
                } else if (c == '?') {
                    // 2.
                    query_.emplace();
                    state = State::query;
                } else if (c == '#') {
                    // 3.
                    fragment_.emplace();
                    state = State::fragment;
                } else if (c != kEof) {
                    // 4.
                    state = State::path;
                    if (c != '/')
                        --pointer_;
                }
                break;

            // https://url.spec.whatwg.org/#path-state
            case State::path:
                if (c == kEof || c == '/' || is_special_backslash(c) || c == '?' || c == '#') {
                    const bool slash = c == '/' || is_special_backslash(c);
                    if (is_double_dot_segment(buffer)) {
                        // 1.2. ".." removes the previous segment; at the end it leaves an
                        // empty one so the path ends in '/'.
                        shorten_path();
                        if (!slash)
                            append_segment("");
                    } else if (is_single_dot_segment(buffer)) {
                        // 1.3. "." is dropped, likewise ending the path in '/'.
                        if (!slash)
                            append_segment("");
                    } else {
                        // 1.4.1. A file URL's first segment "C|" becomes "C:".
                        if (scheme_ == "file" && path_.empty() && is_windows_drive_letter(buffer)) {
                            buffer[1] = ':';
                        }
                        // 1.4.2.
                        append_segment(buffer);
                    }
                    // 1.5.
                    buffer.clear();
                    if (c == '?') {
                        // 1.6.
                        query_.emplace();
                        state = State::query;
                    } else if (c == '#') {
                        // 1.7.
                        fragment_.emplace();
                        state = State::fragment;
                    }
                } else {
                    // 2.2. Collect the segment, percent-encoded.
                    const char ch = static_cast<char>(c);
                    percent_encode_append(buffer, std::string_view(&ch, 1), PercentEncodeSet::path);
                }
                break;

            // https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
            case State::opaque_path:
                if (c == '?') {
                    // 1.
                    query_.emplace();
                    state = State::query;
                } else if (c == '#') {
                    // 2.
                    fragment_.emplace();
                    state = State::fragment;
                } else if (c == ' ') {
                    // 3. A space before a query or fragment is encoded, so it survives
                    // their removal.
                    const std::string_view rest = remaining();
                    path_ += rest.starts_with('?') || rest.starts_with('#') ? "%20" : " ";
                } else if (c != kEof) {
                    // 4.
                    const char ch = static_cast<char>(c);
                    percent_encode_append(path_, std::string_view(&ch, 1),
                                          PercentEncodeSet::c0_control);
                }
                break;

            // https://url.spec.whatwg.org/#query-state
            case State::query:
                if (c == '#' || c == kEof) {
                    // 2.1-2.3. Encode the collected query with the scheme's set.
                    percent_encode_append(
                        *query_, buffer,
                        special() ? PercentEncodeSet::special_query : PercentEncodeSet::query);
                    buffer.clear();
                    // 2.4.
                    if (c == '#') {
                        fragment_.emplace();
                        state = State::fragment;
                    }
                } else {
                    // 3.
                    buffer += static_cast<char>(c);
                }
                break;

            // https://url.spec.whatwg.org/#fragment-state
            case State::fragment:
                // 1. Collect the fragment, percent-encoded.
                if (c != kEof) {
                    const char ch = static_cast<char>(c);
                    percent_encode_append(*fragment_, std::string_view(&ch, 1),
                                          PercentEncodeSet::fragment);
                }
                break;
        }
        if (pointer_ == input_.size())
            break;
    }
    return serialize();
}

// https://url.spec.whatwg.org/#concept-url-serializer
Result<Url> UrlParser::serialize() const {
    Url url;
    std::string& out = url.href_;
    out.reserve(scheme_.size() + username_.size() + password_.size() + (host_ ? host_->size() : 0) +
                path_.size() + (query_ ? query_->size() : 0) + (fragment_ ? fragment_->size() : 0) +
                16);
    const auto offset = [&out] { return static_cast<std::uint32_t>(out.size()); };
    // 1. The scheme.
    out += scheme_;
    url.scheme_end_ = offset();
    out += ':';
    url.username_start_ = url.username_end_ = url.password_start_ = url.password_end_ = offset();
    // 2. The authority, when there is a host.
    if (host_) {
        out += "//";
        if (!username_.empty() || !password_.empty()) {
            url.username_start_ = offset();
            out += username_;
            url.username_end_ = offset();
            if (!password_.empty()) {
                out += ':';
                url.password_start_ = offset();
                out += password_;
                url.password_end_ = offset();
            } else {
                url.password_start_ = url.password_end_ = offset();
            }
            out += '@';
        }
        url.host_start_ = offset();
        out += *host_;
        url.host_end_ = offset();
        url.has_host_ = true;
        if (port_) {
            out += ':';
            out += std::to_string(*port_);
        }
        url.port_ = port_;
    } else {
        url.host_start_ = url.host_end_ = offset();
    }
    // 3. Without a host, a path starting with an empty segment would read as an authority.
    if (!host_ && !opaque_path_ && path_.starts_with("//"))
        out += "/.";
    // 4. The path.
    url.path_start_ = offset();
    out += path_;
    url.path_end_ = offset();
    url.opaque_path_ = opaque_path_;
    // 5. The query.
    if (query_) {
        out += '?';
        url.query_start_ = offset();
        out += *query_;
    }
    // 6. The fragment.
    if (fragment_) {
        out += '#';
        url.fragment_start_ = offset();
        out += *fragment_;
    }
    if (out.size() > std::numeric_limits<std::uint32_t>::max()) {
        return fail(kUrlTooLong);
    }
    return url;
}

Result<Url> Url::parse(std::string_view input, const Url* base) {
    // 1-2. Trim C0 controls and spaces; drop tabs and newlines.
    std::string storage;
    return UrlParser(prepare_input(input, storage), base).run();
}

}  // namespace ventarol::base
