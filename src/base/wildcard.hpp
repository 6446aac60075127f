#pragma once

// Wildcard patterns over whole texts: '*' any run, '?' one character, '[...]' a class ("[!...]"
// negated, "a-z" a range, a ']' right after the opening or the '!' literal). Characters are
// UTF-8 code points; a byte that starts no valid sequence is a character of its own.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace ventarol::base {

class WildcardPattern {
  public:
    // Fails with "unclosed character class in pattern \"...\"" for an unclosed class.
    static Result<WildcardPattern> compile(std::string_view pattern);

    bool matches(std::string_view text) const;

  private:
    struct Token {
        enum class Kind { literal, any_one, any_run, char_class };
        Kind kind = Kind::literal;
        char32_t ch = 0;
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges{};  // inclusive, for char_class

        bool accepts(char32_t c) const;
    };

    explicit WildcardPattern(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    std::vector<Token> tokens_;
};

// One-off forms of the above. A pattern that does not compile matches nothing.
bool wildcard_match(std::string_view pattern, std::string_view text);
Result<void> check_wildcard(std::string_view pattern);

}  // namespace ventarol::base
