#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "arguments.hpp"
#include "base/error.hpp"

namespace ventarol::release_tool {

// Each returns the process's exit status: 0 done, 1 failed (the error text on standard error),
// 2 bad usage (the usage on standard error).
int run_check(std::span<const std::string_view> args);
int run_verify(std::span<const std::string_view> args);
int run_manifest(std::span<const std::string_view> args);
int run_preflight(std::span<const std::string_view> args);

// Writes "ventarol-release: " + `problem` and the usage text to standard error; returns 2.
int usage_error(std::string_view problem, std::string_view usage);

// The subcommand's arguments; on --help (usage on standard output, 0) or bad usage (2), the exit
// status to end with instead.
std::expected<Arguments, int> read_arguments(std::span<const std::string_view> args,
                                             const OptionSpec& spec, std::string_view usage);

// A path given on the command line, which is UTF-8 text on every system.
std::filesystem::path path_argument(const std::string& path);

// The whole file, or "cannot read FILE: " + the system's text.
base::Result<std::string> read_file(const std::string& path);

}  // namespace ventarol::release_tool
