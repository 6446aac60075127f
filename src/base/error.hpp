#pragma once

#include <expected>
#include <string>
#include <utility>

namespace ventarol::base {

// A failure with exactly one display text; the text reaches users and pages unchanged.
struct Error {
    std::string text;

    Error() = default;
    explicit Error(std::string t) : text(std::move(t)) {}

    friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string text) {
    return std::unexpected<Error>(Error{std::move(text)});
}

}  // namespace ventarol::base
