/*
 * Looks up status codes through reason_phrase and compares each result with the expected phrase,
 * or with no value for a code that has none.
 */
#include "http/reason_phrase.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace ventarol::http {
namespace {

TEST(ReasonPhrase, StandardPhrasesAndUnknownCodes) {
    // Codes without a phrase sit between known ones (299, 306) as well as at 0 and 1000.
    const std::vector<std::pair<long, std::optional<std::string_view>>> cases = {
        {100, "Continue"},
        {200, "OK"},
        {203, "Non-Authoritative Information"},
        {299, std::nullopt},
        {301, "Moved Permanently"},
        {404, "Not Found"},
        {418, "I'm a teapot"},
        {425, "Too Early"},
        {451, "Unavailable For Legal Reasons"},
        {511, "Network Authentication Required"},
        {0, std::nullopt},
        {306, std::nullopt},
        {599, std::nullopt},
        {1000, std::nullopt},
    };
    for (const auto& [code, phrase] : cases) {
        EXPECT_EQ(reason_phrase(code), phrase) << code;
    }
}

}  // namespace
}  // namespace ventarol::http
