#include "shell/gtk/spell_check.hpp"

#include <string_view>

#include "base/ascii.hpp"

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
