#pragma once

// The certificate authorities the user's system trusts, for TLS libraries that would otherwise
// leave certificate checks to a component that may not make them.

#include <optional>
#include <string>

namespace ventarol::platform {

// On Windows: the certificates of the user's trusted root stores (the user's and the machine's
// "ROOT" and the machine's third-party roots, "AuthRoot") as PEM text, so that libcurl checks
// chain, revocation and host name itself against them. Nullopt on POSIX, where libcurl reads
// the system's CA bundle, and when the stores cannot be read.
std::optional<std::string> system_root_certificates();

}  // namespace ventarol::platform
