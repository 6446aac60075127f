#include "shell/gtk/spell_check.hpp"

#include <string_view>

#include "base/ascii.hpp"
#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kPortuguese = "pt_BR";

// "ll" or "lll", optionally followed by "_CC" (a country's two letters or a region's three
// digits): the form dictionaries are named in. "C" and "POSIX" are no language.
bool is_language_tag(std::string_view tag) {
    const auto underscore = tag.find('_');
    const auto language = tag.substr(0, underscore);
    if (language.size() < 2 || language.size() > 3) {
        return false;
    }
    for (const char c : language) {
        if (!base::is_ascii_lower(c)) {
            return false;
        }
    }
    if (underscore == std::string_view::npos) {
        return true;
    }
    const auto country = tag.substr(underscore + 1);
    if (country.size() == 2) {
        return base::is_ascii_upper(country[0]) && base::is_ascii_upper(country[1]);
    }
    return country.size() == 3 && base::is_ascii_digit(country[0]) &&
           base::is_ascii_digit(country[1]) && base::is_ascii_digit(country[2]);
}

}  // namespace

std::vector<std::string> spell_checking_languages(const char* const* language_names) {
    std::vector<std::string> languages{std::string{kPortuguese}};
    if (language_names == nullptr || language_names[0] == nullptr) {
        return languages;
    }
    // "en_US.UTF-8@euro" names the language "en_US".
    std::string_view name = language_names[0];
    name = name.substr(0, name.find_first_of(".@"));
    if (is_language_tag(name) && name != kPortuguese) {
        languages.emplace_back(name);
    }
    return languages;
}

namespace {

constexpr char kWritingWorld[] = "ventarol-writing";
constexpr char kWritingMessage[] = "ventarolWriting";
constexpr char kWritingSignal[] = "script-message-received::ventarolWriting";

// In a world of its own, out of the page's reach, and in the top frame only, which shows no host
// but the site's: one message at the first focus of a field for writing in the document. A frame
// of another host has no part in it, so it cannot make the program load the dictionaries.
constexpr char kWritingScript[] = R"js((() => {
  const onFocus = (event) => {
    const field = event.target;
    if (!(field instanceof HTMLTextAreaElement) && !(field && field.isContentEditable)) return;
    document.removeEventListener("focusin", onFocus, true);
    window.webkit.messageHandlers.ventarolWriting.postMessage("");
  };
  document.addEventListener("focusin", onFocus, true);
})();)js";

void on_writing(WebKitUserContentManager*, JSCValue*, gpointer context) {
    auto* web_context = static_cast<WebKitWebContext*>(context);
    if (!webkit_web_context_get_spell_checking_enabled(web_context)) {
        enable_spell_checking(web_context);
    }
}

}  // namespace

void enable_spell_checking_on_first_writing(WebKitUserContentManager* manager,
                                            WebKitWebContext* context) {
    if (webkit_web_context_get_spell_checking_enabled(context)) {
        return;
    }
    webkit_user_content_manager_register_script_message_handler_in_world(manager, kWritingMessage,
                                                                         kWritingWorld);
    const UserScriptPtr script{webkit_user_script_new_for_world(
        kWritingScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWritingWorld, nullptr, nullptr)};
    webkit_user_content_manager_add_script(manager, script.get());
    // Disconnected when the context goes.
    g_signal_connect_object(manager, kWritingSignal, G_CALLBACK(on_writing), context,
                            GConnectFlags{});
}

void enable_spell_checking(WebKitWebContext* context) {
    const auto languages = spell_checking_languages(g_get_language_names());
    std::vector<const char*> names;
    for (const auto& language : languages) {
        names.push_back(language.c_str());
    }
    names.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, names.data());
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace ventarol::shell::gtk
