#pragma once

// What the extension's reports from a frame share: a function handed to a script of that frame
// (the calls' wrappers, the data: link watch), which names the frame as the engine knows it when
// the script calls it, never as the page says.

#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace ventarol::shell::gtk::web_extension {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, GObjectUnref>;

// A frame as its report functions know it: its page and the frame itself, held weakly (a
// function the page keeps may outlive either), and a world of the program's own, where the
// frame's document origin is read out of the page scripts' reach.
class FrameReporter {
  public:
    FrameReporter(WebKitWebPage* page, WebKitFrame* frame, WebKitScriptWorld* own_world);
    FrameReporter(const FrameReporter&) = delete;
    FrameReporter& operator=(const FrameReporter&) = delete;
    ~FrameReporter();

    struct Frame {
        bool main_frame = false;
        std::string origin;  // as the engine serialises it; "null" for an opaque one
    };
    // The page, or null once it has gone.
    Owned<WebKitWebPage> page() const;
    // The frame now, or nothing once it has gone from its page.
    std::optional<Frame> frame() const;

  private:
    GWeakRef page_;
    GWeakRef frame_;
    Owned<WebKitScriptWorld> world_;
};

// Runs `script`, a function of one report function, in `context`, and calls it with a function
// made of `callback` (its parameters: `types`) that gets `reporter` as its data and owns it from
// then on. False when the script gave no function.
bool install_reporter(JSCContext* context, std::span<const std::uint8_t> script,
                      std::unique_ptr<FrameReporter> reporter, GCallback callback,
                      std::span<const GType> types);

}  // namespace ventarol::shell::gtk::web_extension
