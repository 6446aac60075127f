#pragma once

#include <string>

#include "shell/app_handle.hpp"

namespace ventarol::commands {

// `versao_app`: the version text of the running application ("1.0.3").
std::string versao_app(const shell::AppHandle& app);

}  // namespace ventarol::commands
