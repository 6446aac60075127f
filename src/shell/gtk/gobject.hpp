#pragma once

// Owning types for GLib and WebKit objects: every reference, list, error, byte buffer and signal
// connection the GTK shell holds is released by one of these, never by hand.

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <utility>
#include <vector>

namespace ventarol::shell::gtk {

// Calls `Free` on the pointer; the deleter of the owning pointers below.
template <auto Free>
struct GDeleter {
    template <class T>
    void operator()(T* pointer) const {
        Free(pointer);
    }
};

// An owner of `T*` released by `Free`.
template <class T, auto Free>
using GPtr = std::unique_ptr<T, GDeleter<Free>>;

template <class T>
using GObjectPtr = GPtr<T, g_object_unref>;

// A text that GLib allocated and g_free releases (a plain char*, not GLib's GString).
using GCharPtr = GPtr<char, g_free>;
using GErrorPtr = GPtr<GError, g_error_free>;
using GBytesPtr = GPtr<GBytes, g_bytes_unref>;
using GVariantPtr = GPtr<GVariant, g_variant_unref>;
// A list whose items are not owned (GTK's lists of children, say).
using GListPtr = GPtr<GList, g_list_free>;
using GMainLoopPtr = GPtr<GMainLoop, g_main_loop_unref>;
using UserScriptPtr = GPtr<WebKitUserScript, webkit_user_script_unref>;
using ScriptMessageReplyPtr = GPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref>;
using ScriptDialogPtr = GPtr<WebKitScriptDialog, webkit_script_dialog_unref>;
using GdkEventPtr = GPtr<GdkEvent, gdk_event_free>;

// A new reference to `object`, owned.
template <class T>
GObjectPtr<T> g_ref(T* object) {
    return GObjectPtr<T>{static_cast<T*>(g_object_ref(object))};
}

// Signal handlers connected on behalf of one owner; all are disconnected when it goes, so no
// handler outlives the object its data points at. An instance that is finalised first is
// skipped: each connection holds a weak reference to its instance.
class SignalConnections {
  public:
    SignalConnections() = default;
    SignalConnections(const SignalConnections&) = delete;
    SignalConnections& operator=(const SignalConnections&) = delete;
    ~SignalConnections() { disconnect_all(); }

    // g_signal_connect, or g_signal_connect_after with `flags` G_CONNECT_AFTER.
    void connect(gpointer instance, const char* signal, GCallback handler, gpointer data,
                 GConnectFlags flags = GConnectFlags{}) {
        const gulong id = g_signal_connect_data(instance, signal, handler, data, nullptr, flags);
        auto connection = std::make_unique<Connection>(Connection{instance, id});
        g_object_add_weak_pointer(G_OBJECT(instance), &connection->instance);
        connections_.push_back(std::move(connection));
    }

    void disconnect_all() {
        for (const auto& connection : connections_) {
            if (connection->instance != nullptr) {
                g_object_remove_weak_pointer(G_OBJECT(connection->instance), &connection->instance);
                g_signal_handler_disconnect(connection->instance, connection->id);
            }
        }
        connections_.clear();
    }

  private:
    struct Connection {
        gpointer instance;
        gulong id;
    };
    // Stable addresses: GLib holds a pointer to each `instance` field.
    std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace ventarol::shell::gtk
