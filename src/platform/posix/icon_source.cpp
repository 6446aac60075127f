/*
 * Serves the program's icon from pixel arrays compiled into it. The source answers only for the
 * application icon at its one stored size, and then returns a colour and a mask bitmap, each of
 * which copies whole rows out on request.
 */
#include "platform/icon_source.hpp"

#include <algorithm>
#include <array>

#include "platform/program_icon_pixels.hpp"

namespace ventarol::platform {

namespace {

// The pixels are compiled into the program (from icons/32x32.png), so loading costs nothing.
class EmbeddedBitmap final : public IconBitmap {
  public:
    EmbeddedBitmap(std::span<const std::uint8_t> pixels, IconSize size)
        : pixels_(pixels), size_(size) {}

    std::size_t read_rows(IconSize size, std::span<std::uint8_t> out) const override {
        // Rows are copied as stored, so a different width would shear the picture; it yields 0
        // rows instead.
        if (size.width != size_.width || size.height < 1) {
            return 0;
        }
        const auto row_bytes = static_cast<std::size_t>(size.width) * 4;
        // The smallest of three limits wins: rows asked for, rows stored, and whole rows that fit
        // in `out`. At a width of 32 a row takes 128 bytes, so a buffer of 1000 bytes gets at most
        // 7 rows.
        const auto rows =
            std::min({static_cast<std::size_t>(size.height), static_cast<std::size_t>(size_.height),
                      out.size() / row_bytes});
        std::copy_n(pixels_.begin(), rows * row_bytes, out.begin());
        return rows;
    }

  private:
    // A view, not a copy: the pixel array must outlive the bitmap.
    std::span<const std::uint8_t> pixels_;
    IconSize size_;
};

class EmbeddedIconSource final : public IconSource {
  public:
    IconSize standard_icon_size() const override { return stored_size(); }

    // Only the stored size is available; there is no scaling.
    std::optional<IconBitmaps> load_icon(int resource, IconSize size) const override {
        const IconSize stored = stored_size();
        if (resource != kApplicationIconResource || size.width != stored.width ||
            size.height != stored.height) {
            return std::nullopt;
        }
        return IconBitmaps{std::make_unique<EmbeddedBitmap>(program_icon::colour, stored),
                           std::make_unique<EmbeddedBitmap>(program_icon::mask, stored)};
    }

  private:
    static constexpr IconSize stored_size() { return {program_icon::size, program_icon::size}; }
};

}  // namespace

std::unique_ptr<IconSource> make_program_icon_source() {
    return std::make_unique<EmbeddedIconSource>();
}

}  // namespace ventarol::platform
