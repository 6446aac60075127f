#include "shell/gtk/backend.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/executable.hpp"
#include "platform/fatal.hpp"
#include "platform/process_exit.hpp"
#include "platform/replace_process.hpp"
#include "shell/bridge.hpp"
#include "shell/gtk/desktop_colour_scheme.hpp"
#include "shell/gtk/engine_sandbox.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/storage_notice.hpp"
#include "shell/gtk/web_context.hpp"
#include "shell/gtk/web_extension_folder.hpp"
#include "shell/gtk/web_window.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kNoDisplayText = "unable to initialise GTK: no display available";
constexpr std::string_view kEndedText = "the application has ended";
constexpr std::string_view kRestartFailedText = "unable to restart the application";
constexpr std::string_view kNoSandboxText = "the web engine's sandbox cannot start";
constexpr char kSelfExecutable[] = "/proc/self/exe";

// The executable's path as the process started. The restart starts the file at that path, so
// that a program replaced by a newer installation meanwhile restarts as that one; the running
// image itself stays reachable only where the path cannot be had.
std::filesystem::path executable_at_start() {
    auto path = platform::executable_path();
    return path ? *path : std::filesystem::path(kSelfExecutable);
}

class Core final : public AppCore, public std::enable_shared_from_this<Core> {
  public:
    Core(ApplicationParts parts, std::vector<std::string> arguments, WebExtensionFolder extension,
         TopFrameRule rule, bool sandboxed)
        : parts_(std::move(parts)),
          arguments_(std::move(arguments)),
          executable_(executable_at_start()),
          main_thread_(MainThread::make()),
          loop_(g_main_loop_new(nullptr, FALSE)),
          extension_(std::move(extension)),
          web_context_(std::in_place, parts_.context.settings.identifier,
                       parts_.context.packaged_content, extension_, std::move(rule), sandboxed),
          storage_(std::in_place, web_context_->data_folder()),
          bridge_(
              [this](std::string_view command, std::string_view window, std::string_view webview,
                     const settings::Origin& origin) {
                  return parts_.context.access_policy.judge(command, window, webview, origin);
              },
              parts_.command_handler) {}

    ~Core() override {
        leaving_ = true;
        windows_.clear();
    }

    int run() {
        g_idle_add(
            [](gpointer self) {
                auto& core = *static_cast<Core*>(self);
                run_setup_hook(core.parts_.setup, AppHandle{core.shared_from_this()});
                return G_SOURCE_REMOVE;
            },
            this);
        g_main_loop_run(loop_.get());
        // From here on no job of another thread runs on this thread or anywhere else (an
        // installer being started is let finish first). Handles held by tasks may keep this core
        // alive on other threads; the GTK and WebKit objects go now, on the thread they belong
        // to.
        main_thread_->close();
        leaving_ = true;
        windows_.clear();
        storage_.reset();
        certificate_choices_.reset();
        web_context_.reset();
        colour_scheme_.reset();
        return 0;
    }

    const settings::ApplicationContext& context() const override { return parts_.context; }

    const nlohmann::ordered_json* component_settings(std::string_view name) const override {
        const auto found = parts_.component_settings.find(name);
        return found != parts_.component_settings.end() ? &found->second : nullptr;
    }

    const std::vector<std::string>& arguments() const override { return arguments_; }

    void run_on_main(std::function<void()> fn) override { main_thread_->invoke(std::move(fn)); }

    // Web data is written by WebKit's own processes as it changes; what is left to do before the
    // process is handed over is to stop every page from loading further.
    void cleanup() override {
        main_thread_->run_and_wait([this] { stop_loading(); });
    }

    base::Result<std::shared_ptr<void>> hold_running() override {
        auto hold = main_thread_->hold_open();
        if (!hold.owns_lock()) {
            return base::fail(kEndedText);
        }
        return std::make_shared<std::unique_lock<std::mutex>>(std::move(hold));
    }

    // The exec runs on the main thread inside the loop: ended from elsewhere, the loop could
    // return and the process exit before the next image started. That image replaces every
    // thread, which stops the loop. Once the loop has ended the process is ending with the
    // loop's status, which a restart must not change: the caller waits for that end.
    [[noreturn]] void restart() override {
        if (!main_thread_->run_and_wait([this] {
                stop_loading();
                exec_self();
            })) {
            platform::wait_for_process_end();
        }
        platform::fatal(kRestartFailedText);
    }

    base::Result<std::shared_ptr<Window>> create_window(WindowSpec spec) override {
        if (!web_context_) {
            return base::fail(kEndedText);
        }
        if (windows_.contains(spec.label)) {
            return base::fail("a window labelled `" + spec.label + "` is already open");
        }
        const std::weak_ptr<Core> weak = weak_from_this();
        WindowServices services{
            .web_context = &*web_context_,
            .icon = &parts_.context.default_window_icon,
            .page_scripts = &parts_.context.page_scripts,
            .main_thread = main_thread_,
            .certificate_choices = certificate_choices_,
            .on_call =
                [weak](std::string_view message, const CallSite& site, Responder responder) {
                    if (auto core = weak.lock()) {
                        core->bridge_.deliver(message, site, AppHandle{core}, std::move(responder));
                    }
                },
            // The data folder is checked as pages show; a failure is told in the window.
            .on_page_shown =
                [weak](WebWindow& window) {
                    if (auto core = weak.lock(); core && core->storage_) {
                        core->storage_->check(
                            [shown = window.weak_from_this()](const std::string& text) {
                                if (auto in = shown.lock()) {
                                    in->show_notice(text);
                                }
                            });
                    }
                },
            .on_destroyed =
                [weak](const std::string& label) {
                    if (auto core = weak.lock()) {
                        core->window_destroyed(label);
                    }
                },
        };
        auto label = spec.label;
        auto window = WebWindow::open(std::move(spec), std::move(services));
        windows_.emplace(std::move(label), window);
        ++open_windows_;
        return window;
    }

  private:
    [[noreturn]] void exec_self() {
        extension_.remove();  // the next image writes its own
        const platform::OsError error = platform::replace_process_with(executable_, arguments_);
        platform::fatal(std::string{kRestartFailedText} + ": " + std::strerror(error));
    }

    void stop_loading() {
        for (const auto& [label, window] : windows_) {
            window->stop_loading();
        }
    }

    void window_destroyed(const std::string& label) {
        // Dropped later: the window is still inside its own destroy handler.
        main_thread_->post([weak = weak_from_this(), label] {
            if (auto core = weak.lock()) {
                core->windows_.erase(label);
            }
        });
        --open_windows_;
        if (open_windows_ == 0 && !leaving_) {
            g_main_loop_quit(loop_.get());
        }
    }

    ApplicationParts parts_;
    std::vector<std::string> arguments_;
    std::filesystem::path executable_;
    std::shared_ptr<MainThread> main_thread_;
    GMainLoopPtr loop_;
    WebExtensionFolder extension_;
    std::optional<WebContext> web_context_;
    std::optional<StorageWatch> storage_;
    std::shared_ptr<CertificateChoices> certificate_choices_ =
        std::make_shared<CertificateChoices>();
    std::optional<DesktopColourScheme> colour_scheme_{std::in_place};
    Bridge bridge_;
    std::map<std::string, std::shared_ptr<WebWindow>, std::less<>> windows_;
    std::size_t open_windows_ = 0;
    bool leaving_ = false;
};

class Runner final : public Application {
  public:
    explicit Runner(std::shared_ptr<Core> core) : core_(std::move(core)) {}
    int run() override { return core_->run(); }

  private:
    std::shared_ptr<Core> core_;
};

}  // namespace

Backend backend(std::vector<std::string> arguments, TopFrameRule rule) {
    return [arguments = std::move(arguments), rule = std::move(rule)](
               ApplicationParts parts) -> base::Result<std::unique_ptr<Application>> {
        // The windows' class (X11) and application id (Wayland) are the identifier, which
        // also names the desktop entry: docks match the two and show the entry's icon.
        const std::string& identifier = parts.context.settings.identifier;
        if (g_strcmp0(g_get_prgname(), identifier.c_str()) != 0) {
            g_set_prgname(identifier.c_str());  // GLib allows this once per process
        }
        // The sandbox check runs while GTK starts; its answer is awaited before anything shows.
        SandboxProbe probe;
        if (!gtk_init_check(nullptr, nullptr)) {
            return base::fail(kNoDisplayText);
        }
        // Set after GDK's start-up, which derives the class from the program name otherwise.
        gdk_set_program_class(identifier.c_str());
        const bool sandboxed = probe.starts();
        if (!sandboxed && !run_without_sandbox_agreed()) {
            return base::fail(kNoSandboxText);
        }
        VENTAROL_TRY(extension, WebExtensionFolder::create());
        auto core = std::make_shared<Core>(std::move(parts), arguments, std::move(*extension), rule,
                                           sandboxed);
        return std::make_unique<Runner>(std::move(core));
    };
}

}  // namespace ventarol::shell::gtk
