// The navigation policy with the system's "explorer" under Wine: an outside address is handed to
// explorer whole and refused in the window. Wine's explorer opens a web address through the
// shell's association for its scheme (winebrowser); the test registers a recording stand-in as
// that association in the prefix, so the record shows what explorer passed on.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/navigation_policy.hpp"
#include "base/url.hpp"
#include "shell/web_decision.hpp"
#include "test_support/windows.hpp"

namespace ventarol::windows_test {
namespace {

// The class registration's open command for a URL scheme, put back as it was when the object
// goes. Machine-wide: under Wine 8 a registration in the user's own classes was not used.
class SchemeHandler {
  public:
    SchemeHandler(const std::wstring& scheme, const fs::path& program)
        : key_(scheme + L"\\shell\\open\\command"), saved_(value()) {
        set(L"\"" + program.native() + L"\" \"%1\"");
    }
    SchemeHandler(const SchemeHandler&) = delete;
    SchemeHandler& operator=(const SchemeHandler&) = delete;
    ~SchemeHandler() {
        if (saved_) {
            set(*saved_);
        }
    }

  private:
    std::optional<std::wstring> value() const {
        std::wstring text(1024, L'\0');
        DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (::RegGetValueW(HKEY_CLASSES_ROOT, key_.c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                           text.data(), &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        text.resize(size / sizeof(wchar_t) - 1);
        return text;
    }
    void set(const std::wstring& command) const {
        ::RegSetKeyValueW(HKEY_CLASSES_ROOT, key_.c_str(), nullptr, REG_SZ, command.c_str(),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }

    std::wstring key_;
    std::optional<std::wstring> saved_;
};

base::Url parse(const std::string& text) {
    auto url = base::Url::parse(text);
    EXPECT_TRUE(url) << text;
    return *url;
}

TEST(NavigationUnderWine, OutsideAddressGoesToExplorerWholeAndIsRefused) {
    const ScratchFolder scratch(L"ventarol-navigation");
    const fs::path record = scratch.path() / "record.txt";
    ::SetEnvironmentVariableW(L"VENTAROL_TEST_RECORD", record.c_str());
    const fs::path recorder = programs_folder() / "recording_program.exe";
    const SchemeHandler https(L"https", recorder);
    const SchemeHandler http(L"http", recorder);

    const auto rule = app::top_frame_rule("app.ventarol.com.br");
    EXPECT_TRUE(shell::top_frame_may_show(parse("https://APP.ventarol.com.br:8443/a?b=1#c"), rule));
    EXPECT_TRUE(shell::top_frame_may_show(parse("ventarol://localhost/index.html"), rule));

    const base::Url outside = parse("https://app.ventarol.com.br.other.example/p?q=1&r=a%20b#frag");
    EXPECT_FALSE(shell::top_frame_may_show(outside, rule));
    app::hand_out_refused()(outside);
    const auto recorded = wait_for_file(record);
    ASSERT_TRUE(recorded) << "explorer passed nothing on";
    // The stand-in's record: its own path, then the parameter text ("%1" quoted).
    EXPECT_TRUE(recorded->ends_with("\n\"" + outside.href() + "\"\n")) << *recorded;
}

}  // namespace
}  // namespace ventarol::windows_test
