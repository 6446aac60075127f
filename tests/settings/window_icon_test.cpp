/*
 * Checks how the default window icon is turned from bitmaps into RGBA pixels, using fakes in place
 * of the Windows calls. The fake source hands out a colour bitmap and a mask, and each bitmap can
 * be told to deliver fewer rows than asked for. load_default_window_icon asks the source for its
 * standard size, loads the icon at the corrected size, reads the rows and settles the alpha
 * channel. The tests follow those steps: where alpha comes from, which shortages are tolerated,
 * and which size is requested.
 */
#include "settings/window_icon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ventarol::settings {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A bitmap that hands out the first `rows` rows of its pixels.
class FakeBitmap final : public platform::IconBitmap {
  public:
    FakeBitmap(Bytes pixels, std::size_t rows) : pixels_(std::move(pixels)), rows_(rows) {}

    // Copies whole rows from the start and returns how many it claims to have delivered. With
    // rows_ at 1 and a 2x2 size it writes 8 bytes and returns 1, leaving the rest of out
    // untouched.
    std::size_t read_rows(platform::IconSize size, std::span<std::uint8_t> out) const override {
        const std::size_t row_bytes = static_cast<std::size_t>(size.width) * 4;
        const std::size_t rows = std::min(rows_, static_cast<std::size_t>(size.height));
        // The second bound stops the copy from running past the pixels the fake was given.
        std::copy_n(pixels_.begin(), std::min(rows * row_bytes, pixels_.size()), out.begin());
        return rows;
    }

  private:
    Bytes pixels_;
    std::size_t rows_;
};

// The row counts default to 2 to suit the 2x2 icons used in most tests; larger icons must raise
// them or they count as short reads.
struct FakeIcon {
    std::optional<Bytes> colour;  // nullopt: monochrome
    std::optional<Bytes> mask;
    std::size_t colour_rows = 2;
    std::size_t mask_rows = 2;
};

// An icon source with one icon (or none); remembers what it was asked for.
class FakeIconSource final : public platform::IconSource {
  public:
    FakeIconSource(platform::IconSize standard, std::optional<FakeIcon> icon)
        : standard_(standard), icon_(std::move(icon)) {}

    platform::IconSize standard_icon_size() const override { return standard_; }

    // Builds new bitmaps on each call, since ownership passes to the caller while the fake keeps
    // its own pixel data.
    std::optional<platform::IconBitmaps> load_icon(int resource,
                                                   platform::IconSize size) const override {
        asked_resource = resource;
        asked_size = size;
        if (!icon_) {
            return std::nullopt;
        }
        platform::IconBitmaps bitmaps;
        if (icon_->colour) {
            bitmaps.colour = std::make_unique<FakeBitmap>(*icon_->colour, icon_->colour_rows);
        }
        if (icon_->mask) {
            bitmaps.mask = std::make_unique<FakeBitmap>(*icon_->mask, icon_->mask_rows);
        }
        return bitmaps;
    }

    // Mutable because load_icon is const but must still record its arguments for the tests to
    // inspect.
    mutable int asked_resource = 0;
    mutable platform::IconSize asked_size;

  private:
    platform::IconSize standard_;
    std::optional<FakeIcon> icon_;
};

constexpr platform::IconSize kTwoByTwo{2, 2};

// Mask rows as read from a 1-bit mask bitmap: black (opaque) or white (transparent).
constexpr std::uint8_t kOpaque = 0x00;
constexpr std::uint8_t kClear = 0xff;
// Expands each value to one four-byte pixel with a zero last byte, the same layout as the colour
// rows.
Bytes mask_of(std::initializer_list<std::uint8_t> first_bytes) {
    Bytes mask;
    for (std::uint8_t b : first_bytes) {
        mask.insert(mask.end(), {b, b, b, 0});
    }
    return mask;
}

TEST(WindowIcon, KeepsTheColourBitmapsAlphaAndSwapsToRgba) {
    // Blue, green, red, alpha per pixel; one alpha is not 0, so the mask must not be used.
    const Bytes bgra = {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255, 10, 11, 12, 0};
    // The mask is opaque throughout, so wrongly applying it would turn the alphas 0 and 128 into
    // 255 and be noticed.
    const FakeIconSource source{kTwoByTwo,
                                FakeIcon{bgra, mask_of({kOpaque, kOpaque, kOpaque, kOpaque})}};

    const std::optional<WindowIcon> icon = load_default_window_icon(source);

    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 2u);
    EXPECT_EQ(icon->height, 2u);
    EXPECT_EQ(icon->rgba, (Bytes{3, 2, 1, 0, 6, 5, 4, 128, 9, 8, 7, 255, 12, 11, 10, 0}));
    EXPECT_EQ(source.asked_resource, 32512);
}

TEST(WindowIcon, AllTransparentColourTakesAlphaFromTheMask) {
    const Bytes bgra = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
    // Every colour alpha is 0 here, so the mask decides. Black gives 255 and white gives 0; the
    // 0x7f pixel shows that a value between them also comes out transparent.
    const FakeIconSource source{kTwoByTwo,
                                FakeIcon{bgra, mask_of({kOpaque, kClear, 0x7f, kOpaque})}};

    const std::optional<WindowIcon> icon = load_default_window_icon(source);

    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->rgba, (Bytes{3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 0, 12, 11, 10, 255}));
}

TEST(WindowIcon, ShortMaskSetsAlphaOnlyOverTheRowsItHas) {
    const Bytes bgra = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
    FakeIcon fake{bgra, mask_of({kOpaque, kOpaque, kOpaque, kOpaque})};
    // One of two rows: the first two pixels become opaque, and the last two keep the alpha of 0
    // from the colour bitmap.
    fake.mask_rows = 1;
    const FakeIconSource source{kTwoByTwo, fake};

    const std::optional<WindowIcon> icon = load_default_window_icon(source);

    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->rgba, (Bytes{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 0, 12, 11, 10, 0}));
}

TEST(WindowIcon, WhateverCannotBeHadGivesNoIcon) {
    // All alphas are already 255, so the mask is not needed for transparency. The case without a
    // mask must fail all the same.
    const Bytes bgra = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    const Bytes mask = mask_of({kOpaque, kOpaque, kOpaque, kOpaque});
    FakeIcon short_colour{bgra, mask};
    // A short colour read is fatal, unlike a short mask read, which only limits where alpha is
    // set.
    short_colour.colour_rows = 1;

    const struct {
        const char* name;
        std::optional<FakeIcon> icon;
    } cases[] = {
        {"no icon resource", std::nullopt},
        {"monochrome icon", FakeIcon{std::nullopt, mask}},
        {"no mask bitmap", FakeIcon{bgra, std::nullopt}},
        {"colour read short of rows", short_colour},
    };
    for (const auto& c : cases) {
        const FakeIconSource source{kTwoByTwo, c.icon};
        EXPECT_FALSE(load_default_window_icon(source)) << c.name;
    }
}

TEST(WindowIcon, LoadsAtTheStandardSizeWithBelowOneCountingAs32) {
    // Each dimension is corrected separately: {-1, 48} becomes 32 by 48, leaving the valid height
    // alone.
    const struct {
        platform::IconSize standard;
        platform::IconSize expected;
    } cases[] = {
        {{0, 0}, {32, 32}},
        {{-1, 48}, {32, 48}},
        {{24, 0}, {24, 32}},
        {{16, 16}, {16, 16}},
    };
    for (const auto& c : cases) {
        // The buffers are sized for the corrected dimensions, for instance 32 * 48 * 4 = 6144
        // bytes for the second case.
        const std::size_t bytes = static_cast<std::size_t>(c.expected.width) *
                                  static_cast<std::size_t>(c.expected.height) * 4;
        FakeIcon fake{Bytes(bytes, 255), Bytes(bytes, 0)};
        // Without this the default of two rows would make the colour read short and no icon would
        // be returned.
        fake.colour_rows = fake.mask_rows = static_cast<std::size_t>(c.expected.height);
        const FakeIconSource source{c.standard, fake};

        const std::optional<WindowIcon> icon = load_default_window_icon(source);

        ASSERT_TRUE(icon);
        EXPECT_EQ(source.asked_size.width, c.expected.width);
        EXPECT_EQ(source.asked_size.height, c.expected.height);
        EXPECT_EQ(icon->width, static_cast<std::uint32_t>(c.expected.width));
        EXPECT_EQ(icon->height, static_cast<std::uint32_t>(c.expected.height));
        EXPECT_EQ(icon->rgba.size(), bytes);
    }
}

}  // namespace
}  // namespace ventarol::settings
