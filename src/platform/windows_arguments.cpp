#include "platform/windows_arguments.hpp"

namespace ventarol::platform {

// Rules, for the text after the program name:
// - outside quotes, spaces and TABs separate arguments; a quote starts or continues one;
// - 2n backslashes before a quote give n backslashes, and the quote opens or closes quoting;
//   2n+1 backslashes before a quote give n backslashes and a literal quote; backslashes not
//   followed by a quote are literal;
// - a run of quotes counts through three states: the first opens quoting, the second closes it,
//   the third is a literal quote and leaves quoting closed; so inside quotes, "" gives one
//   literal quote and ends the quoted part;
// - an unterminated quoted part runs to the end of the text.
std::vector<std::string> split_windows_arguments(std::string_view text) {
    std::vector<std::string> arguments;
    std::string current;
    bool in_argument = false;
    bool in_quotes = false;

    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (!in_quotes && (c == ' ' || c == '\t')) {
            if (in_argument) {
                arguments.push_back(std::move(current));
                current.clear();
                in_argument = false;
            }
            ++i;
            continue;
        }
        in_argument = true;

        if (c == '\\') {
            std::size_t backslashes = 0;
            while (i < text.size() && text[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < text.size() && text[i] == '"') {
                current.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(backslashes, '\\');
            }
            continue;
        }

        if (c == '"') {
            int quotes = in_quotes ? 1 : 0;
            ++quotes;
            ++i;
            while (i < text.size() && text[i] == '"') {
                if (++quotes == 3) {
                    current += '"';
                    quotes = 0;
                }
                ++i;
            }
            in_quotes = quotes == 1;
            continue;
        }

        current += c;
        ++i;
    }
    if (in_argument) {
        arguments.push_back(std::move(current));
    }
    return arguments;
}

std::string escape_windows_argument(std::string_view argument, bool enclose) {
    std::string escaped;
    if (enclose) {
        escaped += '"';
    }
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            escaped.append(2 * backslashes + 1, '\\');
        } else {
            escaped.append(backslashes, '\\');
        }
        escaped += c;
        backslashes = 0;
    }
    if (enclose) {
        escaped.append(2 * backslashes, '\\');
        escaped += '"';
    } else {
        escaped.append(backslashes, '\\');
    }
    return escaped;
}

std::string quote_windows_argument(std::string_view argument) {
    const bool enclose =
        argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
    return escape_windows_argument(argument, enclose);
}

}  // namespace ventarol::platform
