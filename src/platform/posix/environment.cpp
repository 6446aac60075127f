#include "platform/environment.hpp"

#include <cstdlib>
#include <vector>

extern char** environ;

namespace ventarol::platform {

namespace {

// The environment as it was before this process first set a variable for itself.
struct StartingEnvironment {
    std::vector<std::string> entries;
    std::vector<char*> pointers;  // into `entries`, ending with nullptr
};

StartingEnvironment* starting_environment = nullptr;

}  // namespace

std::optional<std::string> environment_variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

void set_variable_for_this_process(const std::string& name, const std::string& value) {
    if (std::getenv(name.c_str()) != nullptr) {
        return;
    }
    if (starting_environment == nullptr) {
        // Kept for the life of the process: programs may be started until its end.
        auto* kept = new StartingEnvironment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            kept->entries.emplace_back(*entry);
        }
        for (auto& entry : kept->entries) {
            kept->pointers.push_back(entry.data());
        }
        kept->pointers.push_back(nullptr);
        starting_environment = kept;
    }
    ::setenv(name.c_str(), value.c_str(), 0);
}

char* const* environment_for_programs() {
    return starting_environment != nullptr ? starting_environment->pointers.data() : environ;
}

}  // namespace ventarol::platform
