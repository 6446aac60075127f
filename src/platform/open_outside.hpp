#pragma once

#include <string_view>

namespace ventarol::platform {

// Hands a web address to the desktop's default handler (the user's browser). The whole
// address is passed as one argument, without a shell; the call returns once the handler
// process has been started and does not wait for it. A handler that cannot be started is
// ignored: nothing is opened and nothing is reported.
void open_outside(std::string_view url);

}  // namespace ventarol::platform
