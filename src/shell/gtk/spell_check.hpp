#pragma once

// Spell-checking of what the user types in the page: Brazilian Portuguese always, and the
// language of the user's locale when it is another one.

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace ventarol::shell::gtk {

// The languages to check, from the locale's names as GLib lists them (most preferred first,
// such as "en_US.UTF-8", "en_US", "en", "C"): "pt_BR", then the first name's language and
// country when that is a language other than Brazilian Portuguese.
std::vector<std::string> spell_checking_languages(const char* const* language_names);

// Turns spell-checking on for every view of `context`, in the languages above.
void enable_spell_checking(WebKitWebContext* context);

// Turns spell-checking on for `context` the first time the top document of a view using `manager`
// focuses a field for writing text (a text area or editable content). Loading the dictionaries
// costs the program's own process about half a second and 40 MB, which a start that only shows
// pages, or a sign-in, should not pay.
void enable_spell_checking_on_first_writing(WebKitUserContentManager* manager,
                                            WebKitWebContext* context);

}  // namespace ventarol::shell::gtk
