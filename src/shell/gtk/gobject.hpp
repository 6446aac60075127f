#pragma once

// Owning pointers for GLib and WebKit objects.

#include <glib-object.h>

#include <memory>

namespace ventarol::shell::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

// A text that GLib allocated and g_free releases (a plain char*, not GLib's GString).
using GCharPtr = std::unique_ptr<char, GFree>;

}  // namespace ventarol::shell::gtk
