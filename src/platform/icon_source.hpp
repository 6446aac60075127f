#pragma once

// The program's own icon resource as the operating system's icon functions give it: the
// standard icon size, an icon loaded at a size, and its colour and mask bitmaps read as
// top-down rows of 32-bit pixels (blue, green, red, alpha).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace ventarol::platform {

// The standard application icon's resource number.
inline constexpr int kApplicationIconResource = 32512;

struct IconSize {
    int width = 0;
    int height = 0;
};

// One bitmap of a loaded icon; released when destroyed.
class IconBitmap {
  public:
    virtual ~IconBitmap() = default;

    // Reads the bitmap as `size.height` top-down rows of `size.width` 32-bit pixels into `out`
    // (which holds width * height * 4 bytes) and returns the number of rows read; 0 on failure.
    virtual std::size_t read_rows(IconSize size, std::span<std::uint8_t> out) const = 0;
};

struct IconBitmaps {
    std::unique_ptr<IconBitmap> colour;  // null for a monochrome icon
    std::unique_ptr<IconBitmap> mask;
};

class IconSource {
  public:
    virtual ~IconSource() = default;

    // The system's standard icon width and height (may be below 1 when the system does not say).
    virtual IconSize standard_icon_size() const = 0;

    // Loads icon `resource` of the program's own module at `size` and returns its bitmaps;
    // nullopt when the module, the icon or its bitmaps cannot be had.
    virtual std::optional<IconBitmaps> load_icon(int resource, IconSize size) const = 0;
};

// The icon source of the running program.
std::unique_ptr<IconSource> make_program_icon_source();

}  // namespace ventarol::platform
