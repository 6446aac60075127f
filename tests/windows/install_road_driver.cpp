// Runs `instalar_atualizacao` as the program does: the real dispatcher on the task runtime and
// HTTP client, with the system's certificate store and proxy handling, the program's platform
// identity and the real installer hand-off. The application is a double that holds the updater
// settings the test gives in the environment: the endpoint (VENTAROL_TEST_ENDPOINT) and the
// update public key (VENTAROL_TEST_PUBKEY). On success the hand-off ends this process with code
// 0; otherwise the call's answer ("ok VALUE" or "error VALUE") goes to VENTAROL_TEST_RESULT and
// the exit code is 3.

#include <windows.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/async/thread_pool.hpp"
#include "base/http/io_loop.hpp"
#include "commands/dispatcher.hpp"
#include "platform/windows/wide.hpp"
#include "shell/app_handle.hpp"
#include "shell/command.hpp"

namespace {

using namespace ventarol;

std::string variable(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), 32768);
    value.resize(length < 32768 ? length : 0);
    return platform::to_utf8(value);
}

class DriverApp : public shell::AppCore {
  public:
    explicit DriverApp(nlohmann::ordered_json updater_settings)
        : context_{.settings = {},
                   .package_info = {"Ventarol", base::Version::parse("1.0.3").value(), "",
                                    "Ventarol para Windows", "ventarol"},
                   .default_window_icon = std::nullopt,
                   .access_policy = settings::AccessPolicy{{}, {}, {}},
                   .packaged_content = settings::PackagedContent{{}},
                   .page_scripts = {}},
          updater_settings_(std::move(updater_settings)) {}

    const settings::ApplicationContext& context() const override { return context_; }
    const nlohmann::ordered_json* component_settings(std::string_view name) const override {
        return name == "updater" ? &updater_settings_ : nullptr;
    }
    const std::vector<std::string>& arguments() const override { return arguments_; }
    void run_on_main(std::function<void()> fn) override { fn(); }
    void cleanup() override {}
    [[noreturn]] void restart() override { std::_Exit(4); }

  private:
    settings::ApplicationContext context_;
    nlohmann::ordered_json updater_settings_;
    std::vector<std::string> arguments_{"ventarol.exe"};
};

}  // namespace

int main() {
    const nlohmann::ordered_json updater_settings = {
        {"endpoints", {variable(L"VENTAROL_TEST_ENDPOINT")}},
        {"pubkey", variable(L"VENTAROL_TEST_PUBKEY")},
        {"windows", {{"installMode", "passive"}}}};

    std::mutex mutex;
    std::condition_variable answered;
    std::optional<std::string> answer;

    async::ThreadPool pool{2};
    http::IoLoop loop{pool};
    const commands::Dispatcher dispatcher{pool, loop};
    shell::CommandCall call{.name = std::string{commands::kInstallCommand},
                            .arguments = "{}",
                            .app = shell::AppHandle(std::make_shared<DriverApp>(updater_settings)),
                            .webview_label = "main",
                            .responder = shell::Responder([&](shell::CommandResult result) {
                                std::lock_guard lock(mutex);
                                answer = (result.ok ? "ok " : "error ") + result.json;
                                answered.notify_all();
                            }),
                            .access = {}};
    if (!dispatcher(call)) {
        return 5;
    }
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return answer.has_value(); });
    std::ofstream(std::filesystem::path(platform::to_wide(variable(L"VENTAROL_TEST_RESULT"))),
                  std::ios::binary)
        << *answer;
    return 3;
}
