// Runs `instalar_atualizacao` as the program does: the real dispatcher on the task runtime and
// HTTP client, with the system's certificate store and proxy handling, the program's platform
// identity and the real installer hand-off. The application is the commands' test double, with
// the updater settings the test gives in the environment: the endpoint (VENTAROL_TEST_ENDPOINT)
// and the update public key (VENTAROL_TEST_PUBKEY). On success the hand-off ends this process
// with code 0; otherwise the call's answer ("ok VALUE" or "error VALUE") goes to
// VENTAROL_TEST_RESULT and the exit code is 3.

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/async/thread_pool.hpp"
#include "commands/dispatcher.hpp"
#include "http/io_loop.hpp"
#include "platform/windows/wide.hpp"
#include "shell/app_handle.hpp"
#include "shell/command.hpp"
#include "test_support/app_double.hpp"

namespace {

using namespace ventarol;

std::string variable(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), 32768);
    value.resize(length < 32768 ? length : 0);
    return platform::to_utf8(value);
}

}  // namespace

int main() {
    const nlohmann::ordered_json updater_settings = {
        {"endpoints", {variable(L"VENTAROL_TEST_ENDPOINT")}},
        {"pubkey", variable(L"VENTAROL_TEST_PUBKEY")},
        {"windows", {{"installMode", "passive"}}}};

    test_support::Answers answers;

    base::async::ThreadPool pool{2};
    http::IoLoop loop{pool};
    const commands::Dispatcher dispatcher{pool, loop};
    shell::CommandCall call{.name = std::string{commands::kInstallCommand},
                            .arguments = "{}",
                            .app = shell::AppHandle(std::make_shared<test_support::FakeApp>(
                                updater_settings, std::vector<std::string>{"ventarol.exe"})),
                            .webview_label = "main",
                            .responder = answers.responder(),
                            .access = {}};
    if (!dispatcher(call)) {
        return 5;
    }
    const std::string answer = answers.first();
    std::ofstream(std::filesystem::path(platform::to_wide(variable(L"VENTAROL_TEST_RESULT"))),
                  std::ios::binary)
        << answer;
    return 3;
}
