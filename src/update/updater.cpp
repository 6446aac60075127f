/*
 * Completes an Updater before use: it must have an endpoint, and its extract path is derived from
 * the executable's location. The path provider is a parameter, so the lookup can be replaced; the
 * shorter overload supplies the platform's.
 */
#include "update/updater.hpp"

#include "platform/executable.hpp"

namespace ventarol::update {

namespace {

constexpr std::string_view kNoEndpoints = "Updater does not have any endpoints set.";
constexpr std::string_view kNoExtractPath = "Failed to determine updater package extract path.";

}  // namespace

base::Result<Updater> make_updater(Updater updater, const ExecutablePathProvider& executable_path) {
    // Checked first, so the executable is not looked up without an endpoint.
    if (updater.config.endpoints.empty()) {
        return base::fail(kNoEndpoints);
    }
    VENTAROL_TRY(executable, executable_path());
    // The root (or an empty path) has no parent folder to extract into.
    if (!executable->has_relative_path()) {
        return base::fail(kNoExtractPath);
    }
    // For "/opt/app/run" this is "/opt/app".
    updater.extract_path = executable->parent_path();
    return updater;
}

base::Result<Updater> make_updater(Updater updater) {
    return make_updater(std::move(updater), [] { return platform::executable_path(); });
}

}  // namespace ventarol::update
