// The extension's report of an activated link to a data: file as the window reads it: it
// arrives whole, anything else is no report, and both processes know an address by its bytes.

#include "shell/gtk/download_report.hpp"

#include <gtest/gtest.h>

#include <string>

#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {
namespace {

GVariantPtr sunk(GVariant* floating) {
    return GVariantPtr{g_variant_ref_sink(floating)};
}

TEST(DownloadReport, ArrivesWholeOrNotAtAll) {
    const std::string address = "data:text/csv;charset=utf-8,conta%3Bvalor%0Aluz%3B120";
    const auto sent =
        sunk(data_link_variant("https://app.ventarol.com.br", true, address, "a.csv"));
    const auto link = data_link_from_variant(sent.get());
    ASSERT_TRUE(link);
    EXPECT_EQ(link->origin, "https://app.ventarol.com.br");
    EXPECT_TRUE(link->top_frame);
    EXPECT_EQ(link->digest, address_digest(address));
    EXPECT_EQ(link->length, address.size());
    EXPECT_EQ(link->name, "a.csv");

    // The extension's other message, the stopped address, is no report.
    EXPECT_FALSE(data_link_from_variant(sunk(g_variant_new_string(address.c_str())).get()));
    EXPECT_FALSE(data_link_from_variant(nullptr));
}

TEST(DownloadReport, AnAddressIsKnownByItsBytes) {
    // SHA-256 of the six bytes, as sha256sum gives it.
    EXPECT_EQ(address_digest("data:,"),
              "4ff286857945d8713fd2e6744ee452fb51aadd3bca707c9850cb95ef18bba878");
}

}  // namespace
}  // namespace ventarol::shell::gtk
