#pragma once

// The site's notifications on the desktop, posted by the program itself to the desktop's
// notification service (org.freedesktop.Notifications on the session bus). The page's title and
// body are plain text: a service whose capabilities say "body-markup" reads the body as markup, so
// it gets the body escaped, and shows what the site asked to show, no more (no link, image or
// format that a site's text, or a text a site relays, would otherwise make). The service's
// activation of one is the page's click (webkit_notification_clicked, which emits the
// notification's `clicked`); one the page or a navigation withdraws is withdrawn from the service,
// and one the service closes is closed for the page.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <list>
#include <memory>

#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

class DesktopNotifications {
  public:
    DesktopNotifications();
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;
    // Withdraws what is still shown; answers still on their way are dropped.
    ~DesktopNotifications();

    void show(WebKitNotification* notification);

    struct Shown;

  private:
    static void on_bus(GObject* source, GAsyncResult* result, gpointer self);
    static void on_signal(GDBusConnection* connection, const char* sender, const char* path,
                          const char* interface, const char* signal, GVariant* parameters,
                          gpointer self);
    static void on_page_closed(WebKitNotification* notification, gpointer self);
    static void on_capabilities(GObject* bus, GAsyncResult* result, gpointer call);
    static void on_notified(GObject* bus, GAsyncResult* result, gpointer call);
    void post(Shown& shown);
    void notify(Shown& shown, bool service_reads_markup);
    void posted(std::uint64_t serial, std::uint32_t id);
    void withdraw(std::uint32_t id);
    Shown* find(std::uint64_t serial);
    Shown* find_posted(std::uint32_t id);
    void forget(Shown& shown);

    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusConnection> bus_;
    bool bus_requested_ = false;
    bool bus_failed_ = false;
    std::list<std::unique_ptr<Shown>> shown_;
    std::uint64_t next_serial_ = 0;
    unsigned subscription_ = 0;
};

}  // namespace ventarol::shell::gtk
