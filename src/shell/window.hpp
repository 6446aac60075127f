#pragma once

// Windows with a web view filling them: their description, the handle the application keeps,
// and the builder that opens one.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "base/url.hpp"
#include "shell/app_handle.hpp"
#include "shell/engine.hpp"

namespace ventarol::shell {

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rgba {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// What a window does with a web address its top frame may not show (the application's
// top-frame rule, which the backend holds): told once about each navigation the top frame was kept
// from, when the user's act allows it to leave the program.
using RefusedNavigation = std::function<void(const base::Url&)>;

// Decides whether a page at the given address may download files.
using DownloadHandler = std::function<bool(const base::Url&)>;

// Everything a window with a web view is made from.
struct WindowSpec {
    std::string label;
    std::string page;  // packaged page path, e.g. "index.html"
    std::string title;
    Size inner_size{800, 600};
    std::optional<Size> min_inner_size;
    bool centered = false;
    std::optional<Rgba> background;  // window and web view
    // Extra engine arguments, kept as given; the backend maps what it has an equivalent for.
    std::optional<std::string> engine_arguments;
    RefusedNavigation on_refused_navigation;  // empty: a refused address goes nowhere
    DownloadHandler downloads_from;           // empty: no page downloads
};

enum class WindowEvent { focus_gained, focus_lost, closed };

using WindowEventListener = std::function<void(WindowEvent)>;

// A window opened by the shell. All members are called on the main thread.
class Window {
  public:
    virtual ~Window() = default;
    virtual const std::string& label() const = 0;
    // Runs `fn` on the web view's engine (before returning, since callers are on the main thread).
    virtual void with_engine(const std::function<void(Engine&)>& fn) = 0;
    // The listener sees every later event of this window; it is dropped when the window closes.
    virtual void add_event_listener(WindowEventListener listener) = 0;
    // Closes the window; its listeners see `closed`.
    virtual void close() = 0;
};

using WindowHandle = std::shared_ptr<Window>;

class WindowBuilder {
  public:
    WindowBuilder(AppHandle app, std::string label, std::string page);

    WindowBuilder& title(std::string title);
    WindowBuilder& inner_size(Size size);
    WindowBuilder& min_inner_size(Size size);
    WindowBuilder& centered();
    WindowBuilder& background(Rgba colour);
    WindowBuilder& engine_arguments(std::string arguments);
    WindowBuilder& on_refused_navigation(RefusedNavigation handler);
    WindowBuilder& downloads_from(DownloadHandler handler);

    const WindowSpec& spec() const { return spec_; }

    // Opens the window and its web view at once.
    base::Result<WindowHandle> build();

  private:
    AppHandle app_;
    WindowSpec spec_;
};

}  // namespace ventarol::shell
