#pragma once

// A small command-line reader: "--name value" options (some repeatable) and "--name" flags.

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace ventarol::release_tool {

struct OptionSpec {
    std::set<std::string, std::less<>> single;      // --name VALUE, at most once
    std::set<std::string, std::less<>> repeatable;  // --name VALUE, any number of times
    std::set<std::string, std::less<>> flags;       // --name
    std::set<std::string, std::less<>> required;  // single or repeatable options that must be given
};

class Arguments {
  public:
    // Fails with a usage message for an unknown option, a missing value, a repeated option or,
    // unless help was asked for, a required option that is missing.
    static base::Result<Arguments> parse(std::span<const std::string_view> args,
                                         const OptionSpec& spec);

    bool has(std::string_view name) const { return values_.contains(name); }
    std::optional<std::string> value(std::string_view name) const;
    std::vector<std::string> values(std::string_view name) const;
    bool flag(std::string_view name) const { return flags_.contains(name); }
    bool help() const { return help_; }

  private:
    std::map<std::string, std::vector<std::string>, std::less<>> values_;
    std::set<std::string, std::less<>> flags_;
    bool help_ = false;
};

// The outcomes of a subcommand, as exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace ventarol::release_tool
