#include "shell/gtk/engine_process.hpp"

#include "platform/environment.hpp"

namespace ventarol::shell::gtk {

void prepare_engine_process(const EngineOptions& options) {
    if (options.gpu_compositing) {
        return;
    }
    // Without the GPU nothing in this process draws with GL, yet three start-up checks would
    // each load the GL driver (on a machine without a GPU the software one, about 17 MiB of
    // memory and tens of milliseconds before the first frame): GTK's own GL check, WebKit's
    // DMA-BUF renderer, and WebKit's query of the GL display for the GPU's render node, which
    // is named here instead (the first render node; web processes fall back by themselves when
    // it does not exist). WebGL in the web processes is not affected.
    platform::set_variable_for_this_process("GDK_GL", "disable");
    platform::set_variable_for_this_process("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
    platform::set_variable_for_this_process("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD128");
}

}  // namespace ventarol::shell::gtk
