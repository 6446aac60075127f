#pragma once

// The desktop's colour scheme, as its settings portal says it (org.freedesktop.appearance
// color-scheme: 0 no preference, 1 prefer dark, 2 prefer light), followed while the program
// runs. GTK 3 does not read it: the program sets GTK's "prefer the dark theme" setting, which
// the windows' widgets follow and from which the engine tells pages `prefers-color-scheme`.
// Without a portal, or with no preference, the GTK theme's own setting stays. Everything on the
// bus is asynchronous: start-up never waits for it.

#include <gio/gio.h>

#include <cstdint>
#include <optional>

#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

enum class ColourScheme { no_preference, prefer_dark, prefer_light };

// The portal's value (a `u`, perhaps inside variants as its older Read method returns it), or
// nothing for a value of another type or an unknown number.
std::optional<ColourScheme> colour_scheme_of(GVariant* value);

// Whether GTK should prefer the dark theme: what the desktop prefers, else the theme's own
// setting (`theme_prefers_dark`).
bool prefers_dark(std::optional<ColourScheme> desktop, bool theme_prefers_dark);

// Reads the portal's colour scheme and follows its changes into the default GtkSettings while
// it lives. Made after GTK has started, on the main thread.
class DesktopColourScheme {
  public:
    DesktopColourScheme();
    DesktopColourScheme(const DesktopColourScheme&) = delete;
    DesktopColourScheme& operator=(const DesktopColourScheme&) = delete;
    ~DesktopColourScheme();

  private:
    static void on_bus(GObject* source, GAsyncResult* result, gpointer self);
    static void on_read_one(GObject* source, GAsyncResult* result, gpointer self);
    static void on_read(GObject* source, GAsyncResult* result, gpointer self);
    static void finish_read(GObject* source, GAsyncResult* result, gpointer self, bool read_one);
    static void on_setting_changed(GDBusConnection* connection, const char* sender,
                                   const char* path, const char* interface, const char* signal,
                                   GVariant* parameters, gpointer self);
    void read(const char* method, GAsyncReadyCallback done);
    void apply(std::optional<ColourScheme> desktop);

    bool theme_prefers_dark_ = false;
    GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
    GObjectPtr<GDBusConnection> bus_;
    unsigned subscription_ = 0;
};

}  // namespace ventarol::shell::gtk
