/*
 * Sorts an argument list into tables by option name, as an OptionSpec directs. One pass from left
 * to right takes each option with its value, and the required names are checked after it; the
 * first problem ends the parse. The getters then only look up the finished tables.
 */
#include "arguments.hpp"

namespace ventarol::release_tool {

base::Result<Arguments> Arguments::parse(std::span<const std::string_view> args,
                                         const OptionSpec& spec) {
    Arguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Help is only noted here, and the rest is still checked: "--help --bogus" remains an
        // error.
        if (arg == "--help" || arg == "-h") {
            parsed.help_ = true;
            continue;
        }
        if (!arg.starts_with("--")) {
            return base::fail("unexpected argument '" + std::string{arg} + "'");
        }
        const std::string_view name = arg.substr(2);
        if (spec.flags.contains(name)) {
            parsed.flags_.emplace(name);
            continue;
        }
        const bool single = spec.single.contains(name);
        if (!single && !spec.repeatable.contains(name)) {
            return base::fail("unknown option '" + std::string{arg} + "'");
        }
        if (i + 1 >= args.size()) {
            return base::fail("option '" + std::string{arg} + "' needs a value");
        }
        // Creates the entry on first use, so a list that already holds something means the option
        // was given before.
        auto& values = parsed.values_[std::string{name}];
        if (single && !values.empty()) {
            return base::fail("option '" + std::string{arg} + "' given more than once");
        }
        // Takes the next argument whatever it looks like: in "--os --arch", "--arch" becomes the
        // value of os.
        values.emplace_back(args[++i]);
    }
    if (!parsed.help_) {
        for (const auto& name : spec.required) {
            if (!parsed.has(name)) {
                return base::fail("--" + name + " is needed");
            }
        }
    }
    return parsed;
}

std::optional<std::string> Arguments::value(std::string_view name) const {
    auto it = values_.find(name);
    if (it == values_.end() || it->second.empty()) {
        return std::nullopt;
    }
    return it->second.front();
}

std::vector<std::string> Arguments::values(std::string_view name) const {
    auto it = values_.find(name);
    return it == values_.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace ventarol::release_tool
