/*
 * Posts web-page notifications to the desktop service over the session bus and keeps an entry for
 * each in `shown_`. `show` adds the entry and, the first time, requests the bus; with the bus
 * there, an entry passes through `post` (capabilities), `notify` (the Notify call) and `posted`
 * (the service's id). Until that id arrives the entry is looked up by serial; after that, service
 * signals find it by id. The destructor cancels the pending calls, so their callbacks test for
 * cancellation before they touch the object.
 */
#include "shell/gtk/desktop_notifications.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace ventarol::shell::gtk {

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr std::string_view kBodyMarkup = "body-markup";
// The action a service invokes when the notification itself is activated; the label is the one
// the engine's own notifications carry.
constexpr char kDefaultAction[] = "default";
constexpr char kDefaultActionLabel[] = "Acknowledge";

// One asynchronous call's way back to its notification: by serial, since the notification may
// have gone by the time the answer comes; an answer that comes after the owner went is dropped
// (the owner's cancellable was cancelled).
struct Call {
    // Dangles once the object is destroyed, so a callback follows it only after `cancelled` has
    // returned false.
    DesktopNotifications* owner;
    std::uint64_t serial;
};

// No error, or an error of another kind, gives false: the owner is then still there and the caller
// handles the result.
bool cancelled(const GError* error) {
    return error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

// With `id` 0 the service has not answered yet, and `withdrawn` may be set; a non-zero `id` means
// it is posted and can be closed by that number.
struct DesktopNotifications::Shown {
    std::uint64_t serial = 0;
    // A reference of its own, because `notify` reads the title and body only after the
    // capabilities answer has come.
    GObjectPtr<WebKitNotification> notification;
    // The service's id, once it answered the Notify call.
    std::uint32_t id = 0;
    // Withdrawn by the page before the service answered: withdrawn from it as it answers.
    bool withdrawn = false;
    // Declared after `notification`, so it is destroyed while the object it is connected to is
    // still referenced.
    SignalConnections signals;
};

DesktopNotifications::DesktopNotifications() : cancellable_(g_cancellable_new()) {}

DesktopNotifications::~DesktopNotifications() {
    // Cancelled first, so that pending callbacks return without using this object.
    g_cancellable_cancel(cancellable_.get());
    if (bus_ && subscription_ != 0) {
        g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    }
    for (const auto& shown : shown_) {
        shown->signals.disconnect_all();
        // A non-zero id also implies that `bus_` is connected, which `withdraw` needs.
        if (shown->id != 0) {
            withdraw(shown->id);
        }
    }
}

void DesktopNotifications::on_bus(GObject*, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GObjectPtr<GDBusConnection> bus{g_bus_get_finish(result, &error)};
    const GErrorPtr owned_error{error};
    // Tested before `self` is used: after a cancel it may point at a destroyed object.
    if (cancelled(error)) {
        return;
    }
    auto& owner = *static_cast<DesktopNotifications*>(self);
    if (!bus) {
        // No session bus: nothing can be shown, as with the engine's own notifications.
        owner.bus_failed_ = true;
        // Entries that waited for the bus are dropped, and later `show` calls return at once on
        // `bus_failed_`.
        owner.shown_.clear();
        return;
    }
    owner.bus_ = std::move(bus);
    // Subscribed before anything is posted, so no signal about these entries comes too early. The
    // null member name lets both signals through; `on_signal` tells them apart.
    owner.subscription_ = g_dbus_connection_signal_subscribe(
        owner.bus_.get(), kService, kInterface, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        on_signal, self, nullptr);
    // Three `show` calls before the connection make one bus request and three posts here. An entry
    // the page closed meanwhile is posted too, and `notify` drops it.
    for (const auto& shown : owner.shown_) {
        owner.post(*shown);
    }
}

void DesktopNotifications::show(WebKitNotification* notification) {
    if (bus_failed_) {
        return;
    }
    auto& shown = *shown_.emplace_back(std::make_unique<Shown>());
    // Serials start at 1 and are not reused, so a late answer cannot reach a newer entry.
    shown.serial = ++next_serial_;
    shown.notification = g_ref(notification);
    shown.signals.connect(notification, "closed", G_CALLBACK(on_page_closed), this);
    if (bus_) {
        post(shown);
    } else if (!bus_requested_) {
        // The session bus is reached only once a page has something to show.
        bus_requested_ = true;
        g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), on_bus, this);
    }
}

// Asks the service what it reads, then posts the notification with the body as plain text.
void DesktopNotifications::post(Shown& shown) {
    // The released `Call` belongs to the callback, which GIO runs once even on failure or
    // cancellation and which takes it back into a `unique_ptr`.
    g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "GetCapabilities", nullptr,
                           G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                           on_capabilities,
                           std::make_unique<Call>(Call{this, shown.serial}).release());
}

void DesktopNotifications::on_capabilities(GObject* bus, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Call> call{static_cast<Call*>(data)};
    GError* error = nullptr;
    const GVariantPtr reply{g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error)};
    const GErrorPtr owned_error{error};
    if (cancelled(error)) {
        return;
    }
    // A service that does not say what it reads gets the body escaped too.
    bool markup = reply == nullptr;
    if (reply) {
        const GVariantPtr list{g_variant_get_child_value(reply.get(), 0)};
        // Only the array is allocated here; its strings belong to `list`, which has to outlive the
        // loop.
        const GPtr<const char*, g_free> capabilities{g_variant_get_strv(list.get(), nullptr)};
        for (const char* const* at = capabilities.get(); *at != nullptr; ++at) {
            // "actions" and "body-markup" together give true; "actions" and "body" give false.
            markup = markup || kBodyMarkup == *at;
        }
    }
    if (Shown* shown = call->owner->find(call->serial)) {
        call->owner->notify(*shown, markup);
    }
}

void DesktopNotifications::notify(Shown& shown, bool service_reads_markup) {
    // Closed by the page before Notify was sent: the service knows nothing of it, so dropping the
    // entry is enough.
    if (shown.withdrawn) {
        forget(shown);
        return;
    }
    const char* title = webkit_notification_get_title(shown.notification.get());
    const char* body = webkit_notification_get_body(shown.notification.get());
    body = body != nullptr ? body : "";
    // Stays null when the service takes plain text, and the call below then sends `body` itself.
    const GCharPtr escaped{service_reads_markup ? g_markup_escape_text(body, -1) : nullptr};
    // A string in a GVariant must not be null, hence the empty fallback here and for the title.
    const char* name = g_get_prgname() != nullptr ? g_get_prgname() : "";
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // The list is flat: an action's name, then its label.
    g_variant_builder_add(&actions, "s", kDefaultAction);
    g_variant_builder_add(&actions, "s", kDefaultActionLabel);
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(name));
    // `g_variant_new` consumes both builders and the call takes the floating tuple, so nothing is
    // freed here. The 0 replaces no earlier notification; -1 leaves the expiry to the service.
    g_dbus_connection_call(
        bus_.get(), kService, kPath, kInterface, "Notify",
        g_variant_new("(susssasa{sv}i)", name, 0U, "", title != nullptr ? title : "",
                      escaped ? escaped.get() : body, &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), on_notified,
        std::make_unique<Call>(Call{this, shown.serial}).release());
}

void DesktopNotifications::on_notified(GObject* bus, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Call> call{static_cast<Call*>(data)};
    GError* error = nullptr;
    const GVariantPtr answer{g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error)};
    const GErrorPtr owned_error{error};
    if (cancelled(error)) {
        return;
    }
    // Stays 0 when the call failed, which `posted` takes as not shown.
    std::uint32_t id = 0;
    if (answer) {
        g_variant_get(answer.get(), "(u)", &id);
    }
    call->owner->posted(call->serial, id);
}

void DesktopNotifications::posted(std::uint64_t serial, std::uint32_t id) {
    Shown* shown = find(serial);
    if (shown == nullptr) {
        return;
    }
    // Id 0 just drops the entry; id 7 on a withdrawn entry closes 7 at the service first;
    // otherwise the id is stored and the entry stays.
    if (id == 0 || shown->withdrawn) {
        if (id != 0) {
            withdraw(id);
        }
        forget(*shown);
        return;
    }
    shown->id = id;
}

void DesktopNotifications::withdraw(std::uint32_t id) {
    // No cancellable is passed, since the destructor calls this after cancelling its own; no
    // callback either, as the answer is not used.
    g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "CloseNotification",
                           g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           nullptr, nullptr);
}

void DesktopNotifications::on_signal(GDBusConnection*, const char*, const char*, const char*,
                                     const char* signal, GVariant* parameters, gpointer self) {
    auto& owner = *static_cast<DesktopNotifications*>(self);
    const std::string_view name{signal};
    // The type is checked first because `g_variant_get` requires a value that matches its format.
    if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        std::uint32_t id = 0;
        const char* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        if (Shown* shown = owner.find_posted(id);
            shown != nullptr && action != nullptr && std::string_view{action} == kDefaultAction) {
            webkit_notification_clicked(shown->notification.get());
        }
    } else if (name == "NotificationClosed" &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        std::uint32_t id = 0;
        std::uint32_t reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        if (Shown* shown = owner.find_posted(id); shown != nullptr) {
            // `forget` destroys the entry along with its reference, so one is held here.
            // Forgetting comes before closing, so that the "closed" signal does not lead
            // `on_page_closed` to withdraw an id the service has already closed.
            const auto notification = g_ref(shown->notification.get());
            owner.forget(*shown);
            webkit_notification_close(notification.get());
        }
    }
}

// The page closed it, or the engine did as the page went.
void DesktopNotifications::on_page_closed(WebKitNotification* notification, gpointer self) {
    auto& owner = *static_cast<DesktopNotifications*>(self);
    const auto at = std::ranges::find_if(
        owner.shown_, [&](const auto& shown) { return shown->notification.get() == notification; });
    if (at == owner.shown_.end()) {
        return;
    }
    Shown& shown = **at;
    if (shown.id == 0) {
        shown.withdrawn = true;  // posted, or about to be: withdrawn as the service answers
        return;
    }
    // The id is read before `forget` destroys the entry.
    owner.withdraw(shown.id);
    owner.forget(shown);
}

DesktopNotifications::Shown* DesktopNotifications::find(std::uint64_t serial) {
    const auto at =
        std::ranges::find_if(shown_, [&](const auto& shown) { return shown->serial == serial; });
    return at != shown_.end() ? at->get() : nullptr;
}

DesktopNotifications::Shown* DesktopNotifications::find_posted(std::uint32_t id) {
    // Without the test for 0, a signal carrying id 0 would match an entry that is still
    // unanswered.
    const auto at = std::ranges::find_if(
        shown_, [&](const auto& shown) { return shown->id != 0 && shown->id == id; });
    return at != shown_.end() ? at->get() : nullptr;
}

void DesktopNotifications::forget(Shown& shown) {
    // Destroys the entry, so the caller's reference dangles afterwards; not to be called while
    // walking `shown_`.
    std::erase_if(shown_, [&](const auto& entry) { return entry.get() == &shown; });
}

}  // namespace ventarol::shell::gtk
