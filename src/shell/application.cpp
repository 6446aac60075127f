/*
 * Collects components, a command handler and a setup hook, then turns them into an application
 * through the backend. Each component must accept its settings before the backend is called, so a
 * refusal leaves no event loop or engine behind. The constructor fills in a default handler and
 * hook, so both can be called even when the caller sets neither. The hook travels on with the
 * parts and runs later, through run_setup_hook.
 */
#include "shell/application.hpp"

#include <utility>

#include "platform/fatal.hpp"

namespace ventarol::shell {

namespace {

constexpr std::string_view kSetupFailedText =
    "Failed to setup app: error encountered during setup hook: ";

bool handles_nothing(CommandCall& /*call*/) {
    return false;
}

base::Result<void> does_nothing(AppHandle /*app*/) {
    return {};
}

}  // namespace

ApplicationBuilder::ApplicationBuilder(Backend backend)
    : backend_(std::move(backend)), command_handler_(handles_nothing), setup_(does_nothing) {}

ApplicationBuilder& ApplicationBuilder::component(std::string name, ComponentInit init) {
    components_.push_back(Component{std::move(name), std::move(init)});
    return *this;
}

ApplicationBuilder& ApplicationBuilder::command_handler(CommandHandler handler) {
    command_handler_ = std::move(handler);
    return *this;
}

ApplicationBuilder& ApplicationBuilder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

base::Result<std::unique_ptr<Application>> ApplicationBuilder::build(
    settings::ApplicationContext context) {
    settings::ComponentSettings initialised;
    for (const auto& component : components_) {
        const auto found = context.settings.components.find(component.name);
        // One branch is a temporary, so the conditional yields a copy, which the reference keeps
        // alive for this iteration.
        const auto& config =
            found != context.settings.components.end() ? found->second : nlohmann::ordered_json{};
        VENTAROL_TRY_VOID(component.init(config));
        initialised.emplace(component.name, config);
    }
    // Moves the handler and hook out of the builder, so build() is good for one call. The context
    // may go only now, as the loop reads its settings.
    return backend_(ApplicationParts{std::move(context), std::move(initialised),
                                     std::move(command_handler_), std::move(setup_)});
}

void run_setup_hook(const SetupHook& hook, AppHandle app) {
    if (auto ok = hook(std::move(app)); !ok) {
        platform::fatal(std::string{kSetupFailedText} + ok.error().text);
    }
}

}  // namespace ventarol::shell
