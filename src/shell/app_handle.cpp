/*
 * Default answers for cores without an event loop or windows, and the handle's forwarding of
 * window creation.
 */
#include "shell/app_handle.hpp"

#include "shell/window.hpp"

namespace ventarol::shell {

namespace {
constexpr std::string_view kNoWindowsText = "this application cannot open windows";
}

base::Result<std::shared_ptr<void>> AppCore::hold_running() {
    // Success with an empty pointer, so callers must test the result.
    return std::shared_ptr<void>{};
}

base::Result<std::shared_ptr<Window>> AppCore::create_window(WindowSpec /*spec*/) {
    return base::fail(kNoWindowsText);
}

base::Result<std::shared_ptr<Window>> AppHandle::create_window(WindowSpec spec) const {
    return core_->create_window(std::move(spec));
}

}  // namespace ventarol::shell
