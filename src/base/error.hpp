#pragma once

#include <expected>
#include <string>
#include <string_view>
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
inline std::unexpected<Error> fail(std::string_view text) {
    return fail(std::string(text));
}
inline std::unexpected<Error> fail(const char* text) {
    return fail(std::string(text));
}

}  // namespace ventarol::base

// Error propagation for functions returning std::expected. VENTAROL_TRY(var, expr) declares `var`
// as the result of `expr` and returns its error from the enclosing function when it failed; the
// _VOID forms do the same for a result whose value is not needed. The CO_ forms are the same for
// coroutines (co_return). Two statements rather than a GNU statement expression, so that the code
// stays standard C++.
#define VENTAROL_TRY(var, expr)                         \
    auto var = (expr);                                  \
    if (!var) {                                         \
        return std::unexpected(std::move(var).error()); \
    }
#define VENTAROL_TRY_VOID(expr)                                         \
    if (auto ventarol_try_result = (expr); !ventarol_try_result) {      \
        return std::unexpected(std::move(ventarol_try_result).error()); \
    }
#define VENTAROL_CO_TRY(var, expr)                         \
    auto var = (expr);                                     \
    if (!var) {                                            \
        co_return std::unexpected(std::move(var).error()); \
    }
#define VENTAROL_CO_TRY_VOID(expr)                                         \
    if (auto ventarol_try_result = (expr); !ventarol_try_result) {         \
        co_return std::unexpected(std::move(ventarol_try_result).error()); \
    }
