#pragma once

// Names that the settings, the page commands and the program's setup must agree on.

#include <string_view>

namespace ventarol::settings {

// The page commands, as the page calls them.
inline constexpr std::string_view kVersionCommand = "versao_app";
inline constexpr std::string_view kCheckCommand = "verificar_atualizacao";
inline constexpr std::string_view kInstallCommand = "instalar_atualizacao";

// The label of the program's one window, which the access policy grants the commands to.
inline constexpr std::string_view kMainWindowLabel = "main";

// The shell component of the updater, and the name of its settings object.
inline constexpr std::string_view kUpdaterComponent = "updater";

}  // namespace ventarol::settings
