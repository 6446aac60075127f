#pragma once

// Whether the web data folder takes what the site stores. The engine tells its host nothing
// when it cannot write there (a read-only folder, a full disk): the site's writes seem to
// succeed and are gone later. So the program tries a small write of its own, when the first page
// shows and again, at most once a minute, as pages show; the first failure is told to the user
// once, in the notice bar, naming the folder. The writes run on GLib's worker threads.

#include <gio/gio.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/os_error.hpp"
#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

// Why a file cannot be written in `folder`, if it cannot: one is made, written, and removed.
std::optional<platform::OsError> write_failure(const std::filesystem::path& folder);

// What the notice says about `folder`, which failed with `error`.
std::string storage_notice_text(const std::filesystem::path& folder, platform::OsError error);

class StorageWatch {
  public:
    using Tell = std::function<void(const std::string& text)>;

    explicit StorageWatch(std::filesystem::path folder) : folder_(std::move(folder)) {}
    StorageWatch(const StorageWatch&) = delete;
    StorageWatch& operator=(const StorageWatch&) = delete;
    ~StorageWatch();

    // Checks the folder unless a check is under way or ran within the last minute, or a failure
    // has been told; a failure is told through `tell`. On the main thread.
    void check(Tell tell);

  private:
    static void on_checked(GObject* source, GAsyncResult* result, gpointer self);

    std::filesystem::path folder_;
    GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
    Tell tell_;
    std::optional<std::int64_t> last_check_;  // g_get_monotonic_time's microseconds
    bool checking_ = false;
    bool told_ = false;
};

}  // namespace ventarol::shell::gtk
