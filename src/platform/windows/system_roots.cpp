/*
 * Collects the root certificates of the current user and the local machine into one PEM text. Each
 * store is opened read-only and appended in turn; a store that cannot be opened is passed over.
 * There is no result when no store opens or no certificate was converted.
 */
#include "platform/system_roots.hpp"

#include <windows.h>
// windows.h first: wincrypt.h needs its types.
#include <wincrypt.h>

namespace ventarol::platform {

namespace {

// Appends the store's certificates as PEM; false when the store cannot be opened.
bool append_store(std::string& pem, DWORD location, const wchar_t* name) {
    const HCERTSTORE store =
        ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                        location | CERT_STORE_READONLY_FLAG | CERT_STORE_OPEN_EXISTING_FLAG, name);
    if (store == nullptr) {
        return false;
    }
    PCCERT_CONTEXT certificate = nullptr;
    // Each call frees the context passed in, so neither the loop nor its `continue` has to release
    // one.
    while ((certificate = ::CertEnumCertificatesInStore(store, certificate)) != nullptr) {
        const DWORD flags = CRYPT_STRING_BASE64HEADER | CRYPT_STRING_NOCR;
        DWORD length = 0;
        // The first call only measures, counting the terminating null; the second sets `length`
        // without it, so the resize drops that null.
        if (!::CryptBinaryToStringA(certificate->pbCertEncoded, certificate->cbCertEncoded, flags,
                                    nullptr, &length)) {
            continue;
        }
        std::string text(length, '\0');
        if (::CryptBinaryToStringA(certificate->pbCertEncoded, certificate->cbCertEncoded, flags,
                                   text.data(), &length)) {
            text.resize(length);
            pem += text;
        }
    }
    ::CertCloseStore(store, 0);
    return true;
}

}  // namespace

std::optional<std::string> system_root_certificates() {
    std::string pem;
    bool any = append_store(pem, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
    // The call stands left of `||` so that it runs even when an earlier store was opened.
    any = append_store(pem, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT") || any;
    any = append_store(pem, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"AuthRoot") || any;
    if (!any || pem.empty()) {
        return std::nullopt;
    }
    return pem;
}

}  // namespace ventarol::platform
