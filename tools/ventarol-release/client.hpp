#pragma once

// The client that check and preflight play: an updater made the way the program makes one, from
// the command's options, and the available update as JSON.

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "arguments.hpp"
#include "update/available_update.hpp"
#include "update/updater.hpp"

namespace ventarol::release_tool {

// The updater of a client with this build's version, OS, architecture and installer kind
// unless --current-version, --os, --arch or --installer say otherwise, asking every --endpoint,
// with --allow-downgrades, --require-signed-version and --ca-file; the settings are read by the
// program's own reader. On a problem, the exit status (2 bad usage, 1 refused), its text
// written.
std::expected<update::Updater, int> client_updater(const Arguments& args, std::string_view usage,
                                                   std::string pubkey_base64);

nlohmann::ordered_json describe(const update::AvailableUpdate& update);

// Writes the text to standard error; returns 1.
int fail(const base::Error& error);

}  // namespace ventarol::release_tool
