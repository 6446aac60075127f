/*
 * Finds the proxy for an address from the current user's Windows settings. The fixed proxy and
 * bypass lists are read first, then an automatic answer, if there is one, replaces both. What
 * remains is checked against the host and reduced to the entry for the address's scheme; no result
 * means connecting without a proxy.
 */
#include "platform/system_proxy.hpp"

#include <windows.h>
// windows.h first: winhttp.h needs its types.
#include <winhttp.h>

#include <memory>

#include "platform/windows/wide.hpp"

namespace ventarol::platform {

namespace {

// The strings WinHTTP hands out are freed with GlobalFree.
struct GlobalString {
    LPWSTR text = nullptr;
    GlobalString() = default;
    GlobalString(const GlobalString&) = delete;
    GlobalString& operator=(const GlobalString&) = delete;
    ~GlobalString() {
        if (text != nullptr) {
            ::GlobalFree(text);
        }
    }
    // Copies the text, so the result outlives the system's string; null gives an empty string.
    std::string utf8() const { return text != nullptr ? to_utf8(text) : std::string{}; }
};

struct InternetHandle {
    void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};

struct Settings {
    std::string proxies;
    std::string bypass;
};

// What a configuration script or automatic detection (WPAD) says for `url`; nullopt when
// neither is set up or neither gives an answer.
std::optional<Settings> automatic_settings(const std::string& url, bool detect,
                                           const GlobalString& script) {
    // An empty result here lets the caller keep the fixed settings, unlike the empty Settings for
    // a direct connection further down, which overrides them.
    if (!detect && script.text == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<void, InternetHandle> session(::WinHttpOpen(
        L"", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) {
        return std::nullopt;
    }
    WINHTTP_AUTOPROXY_OPTIONS options{};
    // A configured script wins over detection: with both set, only the script is asked.
    if (script.text != nullptr) {
        options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = script.text;
    } else {
        options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info{};
    const std::wstring wide_url = to_wide(url);
    if (!::WinHttpGetProxyForUrl(session.get(), wide_url.c_str(), &options, &info)) {
        return std::nullopt;
    }
    GlobalString proxies;
    GlobalString bypass;
    // Owned before the access type is looked at, so that the strings are freed on both returns.
    proxies.text = info.lpszProxy;
    bypass.text = info.lpszProxyBypass;
    if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) {
        return Settings{};  // the script says: direct
    }
    return Settings{proxies.utf8(), bypass.utf8()};
}

}  // namespace

std::optional<std::string> system_proxy_for(const std::string& url, std::string_view host) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user{};
    if (!::WinHttpGetIEProxyConfigForCurrentUser(&user)) {
        return std::nullopt;
    }
    GlobalString script;
    GlobalString proxies;
    GlobalString bypass;
    // The three strings belong to the caller and are handed to their owners before anything else
    // can return.
    script.text = user.lpszAutoConfigUrl;
    proxies.text = user.lpszProxy;
    bypass.text = user.lpszProxyBypass;

    Settings settings{proxies.utf8(), bypass.utf8()};
    // If automatic lookup fails, the fixed lists stay in force; if it says direct, `proxies`
    // becomes empty and the test below returns no proxy.
    if (auto automatic = automatic_settings(url, user.fAutoDetect != FALSE, script)) {
        settings = std::move(*automatic);
    }
    if (settings.proxies.empty() || bypasses(settings.bypass, host)) {
        return std::nullopt;
    }
    const std::string_view scheme = url.starts_with("https:") ? "https" : "http";
    return proxy_from_list(settings.proxies, scheme);
}

}  // namespace ventarol::platform
