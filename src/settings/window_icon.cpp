#include "settings/window_icon.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ventarol::settings {

namespace {

constexpr int kFallbackIconSize = 32;
constexpr std::size_t kBytesPerPixel = 4;
constexpr std::size_t kAlphaByte = 3;

// The system's standard icon size; a value below 1 counts as 32.
platform::IconSize standard_size(const platform::IconSource& source) {
    platform::IconSize size = source.standard_icon_size();
    if (size.width < 1) {
        size.width = kFallbackIconSize;
    }
    if (size.height < 1) {
        size.height = kFallbackIconSize;
    }
    return size;
}

std::size_t pixel_bytes(platform::IconSize size) {
    return static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) *
           kBytesPerPixel;
}

// Reads the bitmap as top-down BGRA rows; returns only the rows that were read.
std::vector<std::uint8_t> read_pixels(const platform::IconBitmap& bitmap, platform::IconSize size) {
    std::vector<std::uint8_t> pixels(pixel_bytes(size));
    const std::size_t rows =
        std::min(bitmap.read_rows(size, pixels), static_cast<std::size_t>(size.height));
    pixels.resize(rows * static_cast<std::size_t>(size.width) * kBytesPerPixel);
    return pixels;
}

bool every_alpha_zero(const std::vector<std::uint8_t>& bgra) {
    for (std::size_t i = kAlphaByte; i < bgra.size(); i += kBytesPerPixel) {
        if (bgra[i] != 0) {
            return false;
        }
    }
    return true;
}

// Opaque where the mask pixel is black (its first byte 0), transparent elsewhere, over the
// shorter of the two pixel runs.
void alpha_from_mask(std::vector<std::uint8_t>& bgra, const std::vector<std::uint8_t>& mask) {
    const std::size_t run = std::min(bgra.size(), mask.size());
    for (std::size_t i = 0; i + kBytesPerPixel <= run; i += kBytesPerPixel) {
        bgra[i + kAlphaByte] = mask[i] == 0 ? 255 : 0;
    }
}

void bgra_to_rgba(std::vector<std::uint8_t>& pixels) {
    for (std::size_t i = 0; i + kBytesPerPixel <= pixels.size(); i += kBytesPerPixel) {
        std::swap(pixels[i], pixels[i + 2]);
    }
}

}  // namespace

std::optional<WindowIcon> load_default_window_icon(const platform::IconSource& source) {
    const platform::IconSize size = standard_size(source);

    // The bitmaps (and the icon they came from) are released when this scope ends.
    const std::optional<platform::IconBitmaps> bitmaps =
        source.load_icon(platform::kApplicationIconResource, size);
    if (!bitmaps || !bitmaps->colour || !bitmaps->mask) {
        return std::nullopt;  // no icon, or a monochrome one
    }

    std::vector<std::uint8_t> pixels = read_pixels(*bitmaps->colour, size);
    if (pixels.size() != pixel_bytes(size)) {
        return std::nullopt;  // fewer rows than asked
    }

    if (every_alpha_zero(pixels)) {
        alpha_from_mask(pixels, read_pixels(*bitmaps->mask, size));
    }
    bgra_to_rgba(pixels);

    return WindowIcon{static_cast<std::uint32_t>(size.width),
                      static_cast<std::uint32_t>(size.height), std::move(pixels)};
}

}  // namespace ventarol::settings
