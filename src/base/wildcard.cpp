/*
 * Compiles wildcard patterns into tokens and matches whole texts against them. Pattern and text
 * pass through the same lossless decoding, so a token is compared with one code point, or one
 * undecodable byte, at a time. Matching walks both with two positions and, on a mismatch, returns
 * to the latest '*' and lets it take one more character. The free functions compile the pattern on
 * each call, so a kept WildcardPattern saves that work when matching repeatedly.
 */
#include "base/wildcard.hpp"

#include <algorithm>
#include <optional>

#include "base/utf8.hpp"

namespace ventarol::base {

namespace {

constexpr std::string_view kUnclosedClass = "unclosed character class in pattern \"";

// Decodes UTF-8 into code points. A byte that starts no valid sequence stands for itself,
// mapped into the low-surrogate range that valid UTF-8 never yields, so any text decodes.
std::u32string decode_lossless(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = decode_utf8_step(text, i);
        if (step.valid) {
            out.push_back(step.scalar);
            i += step.length;
        } else {
            // Undecodable bytes are 0x80 or above, so they land in 0xDC80 to 0xDCFF. Advancing by
            // one byte rather than `step.length` keeps a broken prefix such as E2 82 as two
            // characters.
            out.push_back(0xDC00 | static_cast<unsigned char>(text[i]));
            i += 1;
        }
    }
    return out;
}

}  // namespace

bool WildcardPattern::Token::accepts(char32_t c) const {
    switch (kind) {
        case Kind::literal:
            return c == ch;
        case Kind::any_one:
            return true;
        case Kind::char_class: {
            // Both ends are inclusive, and a reversed range such as z-a contains nothing.
            const bool in = std::ranges::any_of(
                ranges, [c](const auto& r) { return r.first <= c && c <= r.second; });
            return in != negated;
        }
        case Kind::any_run:
            // A run has no single-character test; matches() handles it before it calls this.
            break;
    }
    return false;
}

// Splits a pattern into tokens; consecutive '*' are one run.
Result<WildcardPattern> WildcardPattern::compile(std::string_view pattern) {
    const std::u32string p = decode_lossless(pattern);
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
            // This makes a leading ']' a member, so "[]" and "[!]" count as unclosed and fail.
            bool first = true;
            while (j < p.size() && (first || p[j] != U']')) {
                // A '-' just before the closing ']' is literal: "[a-]" holds 'a' and '-'.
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
                return fail(std::string{kUnclosedClass} + std::string{pattern} + "\"");
            }
            tokens.push_back(std::move(token));
            i = j + 1;
        } else {
            tokens.push_back({.kind = Token::Kind::literal, .ch = c});
            ++i;
        }
    }
    return WildcardPattern(std::move(tokens));
}

// Whole-text match with backtracking to the most recent run only, which suffices because a
// later run can absorb anything an earlier one would have.
bool WildcardPattern::matches(std::string_view text_bytes) const {
    const std::u32string text = decode_lossless(text_bytes);
    std::size_t t = 0;
    std::size_t s = 0;
    std::optional<std::size_t> run_token;
    std::size_t run_text = 0;
    while (s < text.size()) {
        if (t < tokens_.size() && tokens_[t].kind == Token::Kind::any_run) {
            // The run starts out empty; its token and text position are kept for a retry.
            run_token = t++;
            run_text = s;
        } else if (t < tokens_.size() && tokens_[t].accepts(text[s])) {
            ++t;
            ++s;
        } else if (run_token) {
            // Matching "*ab" against "aab" fails at the second 'a', so the run takes the first one
            // and the tokens after it restart at text position 1. Tokens running out before the
            // text does leads here as well.
            t = *run_token + 1;
            s = ++run_text;
        } else {
            return false;
        }
    }
    // Once the text is used up, only runs can match the empty rest.
    while (t < tokens_.size() && tokens_[t].kind == Token::Kind::any_run) {
        ++t;
    }
    return t == tokens_.size();
}

bool wildcard_match(std::string_view pattern, std::string_view text) {
    const auto compiled = WildcardPattern::compile(pattern);
    // A failed compile gives the same false as a mismatch; check_wildcard tells the two apart.
    return compiled && compiled->matches(text);
}

Result<void> check_wildcard(std::string_view pattern) {
    VENTAROL_TRY_VOID(WildcardPattern::compile(pattern));
    return {};
}

}  // namespace ventarol::base
