#pragma once

// The certificates of the PKCS#11 tokens present (an A3 certificate: the private key stays in
// the token, which wants its PIN before the key signs), found through the modules p11-kit
// knows. The system's trust stores (p11-kit's trust module) hold authorities, not the user's
// certificates, and are left out.
//
// The PIN is asked by the program's own question and goes with the key's PKCS#11 URI
// ("pin-value"), in memory only: the engine does not pass a token's request for its PIN on when
// the load that opened the connection came from a page of another origin (the start page's
// probe of the site), and the connection would wait for it for ever.

#include <gio/gio.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

struct TokenCertificate {
    std::string certificate_uri;
    std::string private_key_uri;
    // The certificate's name and the token's label, as the question shows them.
    std::string name;
    std::string token;
};

// The token certificates present now; none when there is no token or no module.
std::vector<TokenCertificate> token_certificates();

// The certificate with its key unlocked by `pin`, which is tried on the token first (a wrong
// one counts against the token's tries, as any wrong PIN does); or why not, in the words the
// question shows.
base::Result<GObjectPtr<GTlsCertificate>> unlock_token_certificate(const TokenCertificate& token,
                                                                   const char* pin);

// The PKCS#11 URI of the private key that goes with the certificate at `certificate_uri`: the
// same token, the object of the same ID (PKCS#11 pairs a key and its certificate by CKA_ID;
// their labels may differ), of type private. Without an ID the label is kept.
std::string private_key_uri(std::string_view certificate_uri);

}  // namespace ventarol::shell::gtk
