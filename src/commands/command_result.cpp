#include "commands/command_result.hpp"

#include <nlohmann/json.hpp>

namespace ventarol::commands {

namespace {

// The JSON text of `value`, or the writer's error text when it cannot be written (a text that is
// not UTF-8).
base::Result<std::string> write_json(const nlohmann::json& value) {
    try {
        return value.dump();
    } catch (const nlohmann::json::exception& error) {
        return base::fail(error.what());
    }
}

// The writer's own error text is ASCII, so this always writes; should it not, the replacement
// handler keeps the answer well-formed.
std::string json_string_of_writer_error(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

shell::CommandResult encode_failure(const base::Error& error) {
    auto written = write_json(error.text);
    if (!written) {
        return shell::CommandResult::failure(json_string_of_writer_error(written.error().text));
    }
    return shell::CommandResult::failure(std::move(*written));
}

shell::CommandResult encode_success(const nlohmann::json& value) {
    auto written = write_json(value);
    if (!written) {
        return shell::CommandResult::failure(json_string_of_writer_error(written.error().text));
    }
    return shell::CommandResult::success(std::move(*written));
}

}  // namespace

shell::CommandResult encode_outcome(const base::Result<std::optional<std::string>>& outcome) {
    if (!outcome) {
        return encode_failure(outcome.error());
    }
    return encode_success(*outcome ? nlohmann::json(**outcome) : nlohmann::json(nullptr));
}

shell::CommandResult encode_outcome(const base::Result<void>& outcome) {
    if (!outcome) {
        return encode_failure(outcome.error());
    }
    return encode_success(nullptr);
}

}  // namespace ventarol::commands
