/*
 * Loads an icon resource of the running executable and lets the caller read its bitmaps as 32-bit
 * pixels. A load asks Windows for the icon at the wanted size, splits it into a colour and a mask
 * bitmap and returns these as owning objects; the icon itself is destroyed on the way out. Pixels
 * are fetched later, through a screen device context held only for that one read.
 */
#include "platform/icon_source.hpp"

#include <windows.h>

namespace ventarol::platform {

namespace {

constexpr std::size_t kBytesPerPixel = 4;

// LoadImageW is called without LR_SHARED, so the icon belongs to this code and has to be destroyed
// here.
struct IconDestroyer {
    void operator()(HICON icon) const { ::DestroyIcon(icon); }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

// The screen's device context, which GetDIBits converts against.
class ScreenDc {
  public:
    ScreenDc() : dc_(::GetDC(nullptr)) {}
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    ~ScreenDc() {
        if (dc_ != nullptr) {
            ::ReleaseDC(nullptr, dc_);
        }
    }
    HDC get() const { return dc_; }

  private:
    HDC dc_;
};

// One of the icon's bitmaps (GetIconInfo hands out copies the caller owns).
class GdiBitmap final : public IconBitmap {
  public:
    explicit GdiBitmap(HBITMAP bitmap) : bitmap_(bitmap) {}
    GdiBitmap(const GdiBitmap&) = delete;
    GdiBitmap& operator=(const GdiBitmap&) = delete;
    ~GdiBitmap() override { ::DeleteObject(bitmap_); }

    // GetDIBits as a top-down (negative height), 32-bit device-independent bitmap.
    std::size_t read_rows(IconSize size, std::span<std::uint8_t> out) const override {
        // Sizes below 1 are refused before the casts, which would turn a negative number into a
        // huge one. The buffer must hold four bytes for each pixel: 32 by 32 needs 4096. A 32-bit
        // row is already a multiple of four bytes, so there is no row padding to count.
        if (size.width < 1 || size.height < 1 ||
            out.size() < static_cast<std::size_t>(size.width) *
                             static_cast<std::size_t>(size.height) * kBytesPerPixel) {
            return 0;
        }
        const ScreenDc screen;
        if (screen.get() == nullptr) {
            return 0;
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = size.width;
        info.bmiHeader.biHeight = -size.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        const int rows = ::GetDIBits(screen.get(), bitmap_, 0, static_cast<UINT>(size.height),
                                     out.data(), &info, DIB_RGB_COLORS);
        return rows > 0 ? static_cast<std::size_t>(rows) : 0;
    }

  private:
    HBITMAP bitmap_;
};

// Takes ownership of the bitmap; null stays null, so the caller can tell that a bitmap is missing.
std::unique_ptr<IconBitmap> own(HBITMAP bitmap) {
    return bitmap != nullptr ? std::make_unique<GdiBitmap>(bitmap) : nullptr;
}

class ModuleIconSource final : public IconSource {
  public:
    IconSize standard_icon_size() const override {
        return {::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)};
    }

    std::optional<IconBitmaps> load_icon(int resource, IconSize size) const override {
        // This handle adds no reference to the module, so it must not be freed.
        const HMODULE module = ::GetModuleHandleW(nullptr);
        if (module == nullptr) {
            return std::nullopt;
        }
        const IconHandle icon{
            static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(resource), IMAGE_ICON,
                                            size.width, size.height, LR_DEFAULTCOLOR))};
        if (!icon) {
            return std::nullopt;
        }
        ICONINFO info{};
        if (!::GetIconInfo(icon.get(), &info)) {
            return std::nullopt;
        }
        // A monochrome icon has no colour bitmap; its mask holds both halves.
        return IconBitmaps{own(info.hbmColor), own(info.hbmMask)};
    }
};

}  // namespace

std::unique_ptr<IconSource> make_program_icon_source() {
    return std::make_unique<ModuleIconSource>();
}

}  // namespace ventarol::platform
