// The default window icon read from this test program's own icon resource 32512, built three
// ways (VENTAROL_ICON_CASE): with the program's resources, with a 32-bit entry whose alpha is 0
// everywhere, and with a monochrome entry.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "settings/window_icon.hpp"

// The build picks one of these through VENTAROL_ICON_CASE, and only that case's tests are
// compiled. Numbering starts at 1 because the preprocessor reads an undefined name as 0, which
// then matches no case.
#define VENTAROL_ICON_PRODUCT 1
#define VENTAROL_ICON_ALPHA_ZERO 2
#define VENTAROL_ICON_MONOCHROME 3

#if VENTAROL_ICON_CASE == VENTAROL_ICON_PRODUCT
#include <string>
#include <string_view>

#include "platform/program_icon_pixels.hpp"
#endif

namespace ventarol::settings {
namespace {

std::optional<WindowIcon> default_icon() {
    return load_default_window_icon(*platform::make_program_icon_source());
}

#if VENTAROL_ICON_CASE == VENTAROL_ICON_PRODUCT

// The 32 px entry is a PNG; its pixels come back as the PNG has them, straight alpha, rows
// top-down (the expected pixels are the PNG file decoded at build time).
TEST(DefaultWindowIcon, ProgramIconAtTheStandardSize) {
    ASSERT_EQ(::GetSystemMetrics(SM_CXICON), 32);  // Wine's standard icon size, as Windows'
    const auto icon = default_icon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 32U);
    EXPECT_EQ(icon->height, 32U);
    // The generated pixels hold the first and third channels the other way round from rgba, so
    // each pixel is swapped before comparing: 10 20 30 255 becomes 30 20 10 255. Green and alpha
    // stay in place.
    std::vector<std::uint8_t> expected(platform::program_icon::colour.begin(),
                                       platform::program_icon::colour.end());
    // Written as i + 4 <= size, not i <= size - 4, because the unsigned subtraction would wrap for
    // an empty vector.
    for (std::size_t i = 0; i + 4 <= expected.size(); i += 4) {
        std::swap(expected[i], expected[i + 2]);
    }
    EXPECT_EQ(icon->rgba, expected);
}

#pragma pack(push, 2)
// One entry of the icon group as it lies in the resource, 14 bytes long. Without the 2-byte
// packing the DWORD member would round the size up to 16, and entries[1] onwards would be read
// from the wrong offset.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bit_count;
    DWORD bytes;
    WORD id;
};
// Six bytes, directly followed by the entries, which is why header + 1 points at the first of
// them.
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

// The wide forms of RT_ICON, RT_GROUP_ICON and RT_MANIFEST (the plain names are narrow here).
const wchar_t* const icon_type = MAKEINTRESOURCEW(3);
const wchar_t* const kIconGroupType = MAKEINTRESOURCEW(14);
const wchar_t* const kManifestType = MAKEINTRESOURCEW(24);

// Returns a view into the loaded module, not a copy. The null module handle means the running
// program, so the bytes stay valid while it runs and nothing has to be freed. Callers assert that
// the resource was found before they come here.
std::basic_string_view<std::uint8_t> resource(HRSRC found) {
    const HGLOBAL loaded = ::LoadResource(nullptr, found);
    return {static_cast<const std::uint8_t*>(::LockResource(loaded)),
            ::SizeofResource(nullptr, found)};
}

TEST(ProgramResources, IconGroupHoldsSixPngImagesInUsEnglish) {
    const HRSRC group = ::FindResourceExW(nullptr, kIconGroupType, MAKEINTRESOURCEW(32512),
                                          MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(group, nullptr);
    const auto bytes = resource(group);
    const auto* header = reinterpret_cast<const GroupIconHeader*>(bytes.data());
    // Must stop the test on a mismatch, since the loop below trusts this count when it indexes
    // past the header.
    ASSERT_EQ(header->count, 6);
    const auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 1);
    std::vector<int> sizes;
    for (int i = 0; i < header->count; ++i) {
        // The width is a single byte, which can't hold 256, so the format stores that size as 0.
        sizes.push_back(entries[i].width == 0 ? 256 : entries[i].width);
        EXPECT_EQ(entries[i].bit_count, 32);
        // The group holds only descriptions; each entry's id names the separate icon resource with
        // the image itself.
        const HRSRC image = ::FindResourceExW(nullptr, icon_type, MAKEINTRESOURCEW(entries[i].id),
                                              MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        ASSERT_NE(image, nullptr);
        // The length is given explicitly so that exactly the eight signature bytes are compared,
        // without the literal's terminator.
        EXPECT_TRUE(resource(image).starts_with(std::basic_string_view<std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>("\x89PNG\r\n\x1a\n"), 8)));
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 256}));
}

// Looks up one string in the table for language 0409 and code page 04B0, hexadecimal for the 1033
// and 1200 that the Translation check expects. An absent or empty entry comes back as a marker
// text, so the caller's comparison fails readably.
std::wstring version_string(const std::vector<std::uint8_t>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!::VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) {
        return L"<missing>";
    }
    // The reported length counts the terminating null, so "1.0.3" arrives as 6 and 5 characters
    // are kept. The zero check above keeps this subtraction from wrapping.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(ProgramResources, VersionResourceReadsBack) {
    std::wstring self(32768, L'\0');
    // The call returns the length without the terminator, which trims the buffer to the actual
    // path.
    self.resize(::GetModuleFileNameW(nullptr, self.data(), 32768));
    // A failed size query returns 0 and so leaves the vector empty, which the next assertion
    // catches.
    std::vector<std::uint8_t> info(::GetFileVersionInfoSizeW(self.c_str(), nullptr));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(
        ::GetFileVersionInfoW(self.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", &value, &length));
    // Points into info, as do the later query results, so info must outlive them.
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    // MAKELONG takes the low word first: major version 1 goes in the high word and minor version 0
    // in the low one, giving 0x00010000.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));  // 1.0
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 3));  // .3.0
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, 3));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));

    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length));
    // Four bytes are one pair of WORDs, language then code page, so this also proves that just one
    // translation is listed.
    ASSERT_EQ(length, 4U);
    EXPECT_EQ(static_cast<const WORD*>(value)[0], 1033);
    EXPECT_EQ(static_cast<const WORD*>(value)[1], 1200);  // Unicode

    for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"ProductName"}) {
        EXPECT_EQ(version_string(info, name), L"Ventarol") << name;
    }
    for (const wchar_t* name : {L"FileVersion", L"ProductVersion"}) {
        EXPECT_EQ(version_string(info, name), L"1.0.3") << name;
    }
}

TEST(ProgramResources, ManifestAsksForCommonControlsSix) {
    const HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), kManifestType);
    ASSERT_NE(found, nullptr);
    const auto bytes = resource(found);
    const std::string manifest(bytes.begin(), bytes.end());
    const auto identity = manifest.find("name=\"Microsoft.Windows.Common-Controls\"");
    ASSERT_NE(identity, std::string::npos);
    // Cuts out the one element around the name, from the last '<' before it up to its "/>".
    // Searching the whole manifest would let another element's version or type satisfy the checks,
    // while searching the element leaves the attribute order free.
    const std::string element =
        manifest.substr(manifest.rfind('<', identity),
                        manifest.find("/>", identity) - manifest.rfind('<', identity));
    for (const char* attribute : {"version=\"6.0.0.0\"", "processorArchitecture=\"*\"",
                                  "language=\"*\"", "type=\"win32\""}) {
        EXPECT_NE(element.find(attribute), std::string::npos) << attribute;
    }
}

#elif VENTAROL_ICON_CASE == VENTAROL_ICON_ALPHA_ZERO

// Alpha 0 everywhere: the mask decides, opaque where it is black. Colours stay as stored.
TEST(DefaultWindowIcon, AllTransparentColourBitmapTakesItsAlphaFromTheMask) {
    const auto icon = default_icon();
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->width, 32U);
    ASSERT_EQ(icon->height, 32U);
    // Checked before the loops, which index the buffer by 32 x 32 pixels of four bytes.
    ASSERT_EQ(icon->rgba.size(), 32U * 32U * 4U);
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            const std::uint8_t* pixel = &icon->rgba[(y * 32 + x) * 4];
            // The mask is expected to hide the left eight columns and the top four rows. Pixel (7,
            // 10) must be 128, 40, 28 with alpha 0, and pixel (8, 4) must be 128, 16, 32 with
            // alpha 255. Green follows the row and blue the column, so flipped rows or swapped
            // channels would show.
            const bool transparent = x < 8 || y < 4;
            const std::vector<std::uint8_t> expected{
                0x80, static_cast<std::uint8_t>(4 * y), static_cast<std::uint8_t>(4 * x),
                static_cast<std::uint8_t>(transparent ? 0 : 255)};
            // An assertion, so the first wrong pixel ends the test instead of reporting up to 1024
            // of them.
            ASSERT_EQ(std::vector<std::uint8_t>(pixel, pixel + 4), expected)
                << "at column " << x << ", row " << y;
        }
    }
}

#elif VENTAROL_ICON_CASE == VENTAROL_ICON_MONOCHROME

// Windows keeps a black and white icon entirely in its mask, with no colour bitmap. The expected
// answer is an empty optional, not a converted picture.
TEST(DefaultWindowIcon, MonochromeIconGivesNone) {
    EXPECT_FALSE(default_icon().has_value());
}

#endif

}  // namespace
}  // namespace ventarol::settings
