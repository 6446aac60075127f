/*
 * Copies the desktop portal's colour scheme into GTK's dark theme setting and keeps it up to date.
 * The constructor remembers the theme's own setting and asks for the session bus; on_bus then
 * subscribes to changes and starts a read, which falls back to the older method if needed. Replies
 * and change signals both go through colour_scheme_of to apply(). The callbacks carry a bare
 * pointer to the object, so the asynchronous replies are checked for cancellation before it is
 * used.
 */
#include "shell/gtk/desktop_colour_scheme.hpp"

#include <gtk/gtk.h>

namespace ventarol::shell::gtk {

namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char kAppearance[] = "org.freedesktop.appearance";
constexpr char kColourSchemeKey[] = "color-scheme";
constexpr char kPreferDarkSetting[] = "gtk-application-prefer-dark-theme";
// Portals before version 2 of the interface have Read only, which wraps the value once more.
constexpr char kReadOne[] = "ReadOne";
constexpr char kRead[] = "Read";

// A null error gives false, so this can be asked before knowing whether the call failed.
bool cancelled(const GError* error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

// Strips as many variant layers as there are. A ReadOne reply holding 1 arrives in one layer, a
// Read reply in two, and a change signal's value already unpacked; all three give prefer_dark. The
// value must not be null; the caller keeps its own reference.
std::optional<ColourScheme> colour_scheme_of(GVariant* value) {
    GVariantPtr held{g_variant_ref(value)};
    while (g_variant_is_of_type(held.get(), G_VARIANT_TYPE_VARIANT)) {
        // The inner value is fetched with its own reference before reset() lets go of the outer
        // one.
        held.reset(g_variant_get_variant(held.get()));
    }
    if (!g_variant_is_of_type(held.get(), G_VARIANT_TYPE_UINT32)) {
        return std::nullopt;
    }
    switch (g_variant_get_uint32(held.get())) {
        case 0:
            return ColourScheme::no_preference;
        case 1:
            return ColourScheme::prefer_dark;
        case 2:
            return ColourScheme::prefer_light;
        default:
            return std::nullopt;
    }
}

// An absent value equals neither preference, so it falls through to the theme's setting just as
// no_preference does.
bool prefers_dark(std::optional<ColourScheme> desktop, bool theme_prefers_dark) {
    if (desktop == ColourScheme::prefer_dark) {
        return true;
    }
    if (desktop == ColourScheme::prefer_light) {
        return false;
    }
    return theme_prefers_dark;
}

DesktopColourScheme::DesktopColourScheme() {
    gboolean theme_dark = FALSE;
    // Read before anything here writes the same setting; later it could hold the desktop's
    // preference instead of the theme's.
    g_object_get(gtk_settings_get_default(), kPreferDarkSetting, &theme_dark, nullptr);
    theme_prefers_dark_ = theme_dark != FALSE;
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), on_bus, this);
}

DesktopColourScheme::~DesktopColourScheme() {
    // Pending calls end with "cancelled" and then touch nothing of this object.
    g_cancellable_cancel(cancellable_.get());
    // A nonzero subscription means on_bus ran, so bus_ is set. Unsubscribing stops further signals
    // from being delivered to a destroyed object.
    if (subscription_ != 0) {
        g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    }
}

void DesktopColourScheme::on_bus(GObject*, GAsyncResult* result, gpointer self) {
    GError* raw = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &raw);
    const GErrorPtr error{raw};
    // Tested before `self` is touched, since after a cancellation the object may already be gone.
    if (bus == nullptr) {
        return;  // cancelled, or no session bus: the theme's setting stays
    }
    auto& scheme = *static_cast<DesktopColourScheme*>(self);
    scheme.bus_.reset(bus);
    // Subscribed before the first read, so that no change between the two is missed.
    scheme.subscription_ = g_dbus_connection_signal_subscribe(
        bus, kPortalName, kSettingsInterface, "SettingChanged", kPortalPath, kAppearance,
        G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, self, nullptr);
    scheme.read(kReadOne, on_read_one);
}

// Asks for the one setting by its namespace and key. A reply that is not a single variant in a
// tuple comes back as an error, so finish_read can take child 0 unchecked.
void DesktopColourScheme::read(const char* method, GAsyncReadyCallback done) {
    g_dbus_connection_call(bus_.get(), kPortalName, kPortalPath, kSettingsInterface, method,
                           g_variant_new("(ss)", kAppearance, kColourSchemeKey),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                           done, this);
}

void DesktopColourScheme::on_read_one(GObject* source, GAsyncResult* result, gpointer self) {
    finish_read(source, result, self, true);
}

void DesktopColourScheme::on_read(GObject* source, GAsyncResult* result, gpointer self) {
    finish_read(source, result, self, false);
}

void DesktopColourScheme::finish_read(GObject* source, GAsyncResult* result, gpointer self,
                                      bool read_one) {
    GError* raw = nullptr;
    const GVariantPtr reply{g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw)};
    const GErrorPtr error{raw};
    if (cancelled(error.get())) {
        return;
    }
    auto& scheme = *static_cast<DesktopColourScheme*>(self);
    // Only the ReadOne attempt falls back. If Read is unknown as well, read_one is false and the
    // attempts end there instead of repeating.
    if (read_one && g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
        scheme.read(kRead, on_read);
        return;
    }
    if (reply) {
        const GVariantPtr value{g_variant_get_child_value(reply.get(), 0)};
        // An unreadable value becomes nullopt, which apply() turns into the theme's setting.
        scheme.apply(colour_scheme_of(value.get()));
    }
    // Any other error (no portal, no such setting): the theme's setting stays.
}

void DesktopColourScheme::on_setting_changed(GDBusConnection*, const char*, const char*,
                                             const char*, const char*, GVariant* parameters,
                                             gpointer self) {
    // g_variant_get needs the exact type its format names, so a signal of another shape is dropped
    // first.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) {
        return;
    }
    const char* name_space = nullptr;
    const char* key = nullptr;
    GVariant* raw = nullptr;
    // The two strings are borrowed from `parameters`; the variant's content comes with a reference
    // of its own, which `value` releases.
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &raw);
    const GVariantPtr value{raw};
    // The subscription already filters on the namespace, but other keys within it arrive here too.
    if (g_strcmp0(name_space, kAppearance) == 0 && g_strcmp0(key, kColourSchemeKey) == 0) {
        static_cast<DesktopColourScheme*>(self)->apply(colour_scheme_of(value.get()));
    }
}

// Decides from the remembered theme setting, not GTK's current one, which an earlier call may have
// changed. If the theme is light and the desktop goes from dark to no preference, GTK goes from
// TRUE back to FALSE.
void DesktopColourScheme::apply(std::optional<ColourScheme> desktop) {
    g_object_set(gtk_settings_get_default(), kPreferDarkSetting,
                 prefers_dark(desktop, theme_prefers_dark_) ? TRUE : FALSE, nullptr);
}

}  // namespace ventarol::shell::gtk
