#pragma once

// What the web-process extension tells the window about a link to a data: file being activated
// (shell/download_reports.hpp says why). The extension sends it from inside the activation, before
// the engine asks the window about the link's navigation; both go from the web process to the
// window over one channel, in order, so the report is there before the download starts. It
// carries the frame as the extension found it (its document's origin, whether it is the top
// frame), the address's digest and length, and the name the link's `download` attribute gives.

#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ventarol::shell::gtk {

// Extension to window: a frame activated a link to a data: file.
inline constexpr std::string_view kDataLinkActivated = "ventarol.download.data-link";
// Origin, top frame, the address's SHA-256 (hexadecimal), its length, the link's file name.
inline constexpr std::string_view kDataLinkFormat = "(sbsts)";

// How both processes know an address by its content.
inline std::string address_digest(std::string_view address) {
    char* digest = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(address.data()), address.size());
    std::string text = digest;
    g_free(digest);
    return text;
}

struct DataLinkActivated {
    std::string origin;
    bool top_frame = false;
    std::string digest;
    std::uint64_t length = 0;
    std::string name;
};

// A floating reference, as webkit_user_message_new takes.
inline GVariant* data_link_variant(std::string_view origin, bool top_frame,
                                   std::string_view address, std::string_view name) {
    return g_variant_new(kDataLinkFormat.data(), std::string{origin}.c_str(),
                         top_frame ? TRUE : FALSE, address_digest(address).c_str(),
                         static_cast<guint64>(address.size()), std::string{name}.c_str());
}

// The report in `data`, or nothing when it is missing or of another shape.
inline std::optional<DataLinkActivated> data_link_from_variant(GVariant* data) {
    if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE(kDataLinkFormat.data()))) {
        return std::nullopt;
    }
    const char* origin = nullptr;
    gboolean top_frame = FALSE;
    const char* digest = nullptr;
    guint64 length = 0;
    const char* name = nullptr;
    g_variant_get(data, "(&sb&st&s)", &origin, &top_frame, &digest, &length, &name);
    return DataLinkActivated{origin, top_frame != FALSE, digest, length, name};
}

}  // namespace ventarol::shell::gtk
