/*
 * Feeds spell_checking_languages() lists of locale names, each running from the most specific to
 * the C fallback, and compares the whole list of dictionary codes it returns, order included.
 */
#include "shell/gtk/spell_check.hpp"

#include <gtest/gtest.h>

namespace ventarol::shell::gtk {
namespace {

TEST(SpellCheck, PortugueseAlwaysAndTheLocalesLanguageWhenItIsAnother) {
    struct Case {
        std::vector<const char*> names;  // as g_get_language_names() lists them
        std::vector<std::string> languages;
    };
    const std::vector<Case> cases = {
        {{"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, {"pt_BR", "en_US"}},
        {{"pt_BR.UTF-8", "pt_BR", "pt.UTF-8", "pt", "C"}, {"pt_BR"}},
        {{"pt_PT.UTF-8", "pt_PT", "pt", "C"}, {"pt_BR", "pt_PT"}},
        {{"de_DE@euro", "de_DE", "de", "C"}, {"pt_BR", "de_DE"}},
        {{"es_419.UTF-8", "es_419", "es", "C"}, {"pt_BR", "es_419"}},
        {{"fr", "C"}, {"pt_BR", "fr"}},
        // No language: the C and POSIX locales, and names of no dictionary's form.
        {{"C"}, {"pt_BR"}},
        {{"POSIX", "C"}, {"pt_BR"}},
        {{"C.UTF-8", "C"}, {"pt_BR"}},
        {{"english", "C"}, {"pt_BR"}},
        {{"EN_us", "C"}, {"pt_BR"}},
        {{"en_USA", "C"}, {"pt_BR"}},
        {{}, {"pt_BR"}},
    };
    // Each row is copied rather than bound by reference, because the terminator is appended to
    // names while cases itself is const.
    for (auto [names, languages] : cases) {
        names.push_back(nullptr);
        // With the terminator already in place, front() is valid even for the row without names:
        // there it is the null pointer, and the trace says (none).
        SCOPED_TRACE(names.front() != nullptr ? names.front() : "(none)");
        EXPECT_EQ(spell_checking_languages(names.data()), languages);
    }
}

}  // namespace
}  // namespace ventarol::shell::gtk
