/*
 * Lists the certificates on PKCS#11 tokens and, given one of them and a PIN, builds a
 * GTlsCertificate with its key. token_certificates has GnuTLS list the certificate objects,
 * derives each key's URI with private_key_uri, and stores both URIs with the names to show.
 * unlock_token_certificate takes such an entry later, puts the PIN into the key's URI, signs a
 * probe to learn whether the token accepts it, and only then has GLib build the certificate from
 * the two URIs.
 */
#include "shell/gtk/token_certificates.hpp"

#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>
#include <gnutls/pkcs11.h>
#include <string.h>

#include <array>
#include <memory>
#include <utility>

#include "shell/gtk/certificate_question.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kScheme = "pkcs11:";
// A PKCS#11 URI without attributes restricts nothing, so it matches the objects of every token.
constexpr std::string_view kAnyToken = "pkcs11:";
constexpr std::string_view kPinQuery = "pin-value=";
constexpr std::string_view kWrongPinText = "PIN incorreto.";
constexpr std::string_view kLockedText = "O token está bloqueado: PIN errado demais vezes.";
constexpr std::string_view kUnusableText = "Não foi possível usar o certificado do token.";
constexpr std::string_view kProbe = "ventarol: PIN do token";

// A text holding a PIN, wiped before it is freed.
class WipedText {
  public:
    explicit WipedText(std::string text) : text_(std::move(text)) {}
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;
    ~WipedText() { explicit_bzero(text_.data(), text_.size()); }
    const char* c_str() const { return text_.c_str(); }

  private:
    std::string text_;
};

// The key's URI with the PIN in its query, percent-encoded.
WipedText with_pin(const std::string& key_uri, const char* pin) {
    // No reserved character is exempted from escaping, since one such as "&" would end the PIN
    // early: "12&4" becomes "12%264".
    const GCharPtr escaped{g_uri_escape_string(pin, nullptr, FALSE)};
    std::string uri = key_uri;
    // A URI that already has a query takes the PIN as one more attribute of it, after "&"; a
    // second "?" would not start a new query.
    uri += key_uri.find('?') == std::string::npos ? '?' : '&';
    uri += kPinQuery;
    uri += escaped.get();
    explicit_bzero(escaped.get(), strlen(escaped.get()));
    return WipedText{std::move(uri)};
}

// Whether the token takes the PIN in `key_uri`: its key signs a probe.
int try_pin(const char* key_uri) {
    gnutls_privkey_t key = nullptr;
    int result = gnutls_privkey_init(&key);
    if (result < 0) {
        return result;
    }
    result = gnutls_privkey_import_url(key, key_uri, 0);
    if (result >= 0) {
        gnutls_datum_t data{reinterpret_cast<unsigned char*>(const_cast<char*>(kProbe.data())),
                            static_cast<unsigned>(kProbe.size())};
        gnutls_datum_t signature{nullptr, 0};
        // The signature is thrown away; only the result code matters, and it is kept past the
        // cleanup below for the caller to tell a wrong PIN from a locked token.
        result = gnutls_privkey_sign_data(key, GNUTLS_DIG_SHA256, 0, &data, &signature);
        gnutls_free(signature.data);
    }
    gnutls_privkey_deinit(key);
    return result;
}

// The label is for display only, so a token that does not give one yields an empty text rather
// than an error. PKCS#11 labels have at most 32 bytes, well within the buffer.
std::string token_label(const char* uri) {
    std::array<char, 256> label{};
    std::size_t size = label.size();
    if (gnutls_pkcs11_token_get_info(uri, GNUTLS_PKCS11_TOKEN_LABEL, label.data(), &size) < 0) {
        return {};
    }
    return std::string{label.data()};
}

// The objects of one listing, each freed with the list.
class ObjectList {
  public:
    ObjectList() = default;
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;
    ~ObjectList() {
        for (unsigned i = 0; i < count_; ++i) {
            gnutls_pkcs11_obj_deinit(objects_[i]);
        }
        gnutls_free(objects_);
    }
    bool list_certificates() {
        // data() serves as a C string here because kAnyToken views a whole literal, whose
        // terminating null follows it.
        return gnutls_pkcs11_obj_list_import_url4(&objects_, &count_, kAnyToken.data(),
                                                  GNUTLS_PKCS11_OBJ_FLAG_CRT) >= 0;
    }
    unsigned size() const { return count_; }
    gnutls_pkcs11_obj_t operator[](unsigned i) const { return objects_[i]; }

  private:
    gnutls_pkcs11_obj_t* objects_ = nullptr;
    unsigned count_ = 0;
};

}  // namespace

base::Result<GObjectPtr<GTlsCertificate>> unlock_token_certificate(const TokenCertificate& token,
                                                                   const char* pin) {
    const WipedText key = with_pin(token.private_key_uri, pin);
    // Tried before the certificate is built because only this code separates a wrong PIN from a
    // locked token; GLib is called below without an error to fill in.
    const int tried = try_pin(key.c_str());
    if (tried == GNUTLS_E_PKCS11_PIN_ERROR) {
        return base::fail(kWrongPinText);
    }
    if (tried == GNUTLS_E_PKCS11_PIN_LOCKED) {
        return base::fail(kLockedText);
    }
    GObjectPtr<GTlsCertificate> certificate;
    // Any other negative code leaves certificate null, and so ends in the same general text as a
    // failure of GLib to build it.
    if (tried >= 0) {
        certificate.reset(g_tls_certificate_new_from_pkcs11_uris(token.certificate_uri.c_str(),
                                                                 key.c_str(), nullptr));
    }
    if (!certificate) {
        return base::fail(kUnusableText);
    }
    return certificate;
}

// For example, "pkcs11:token=T;object=A;id=%01;type=cert" gives
// "pkcs11:token=T;id=%01;type=private"; without the id, "object=A" would stay. A text that does
// not start with the scheme gives an empty string.
std::string private_key_uri(std::string_view certificate_uri) {
    if (!certificate_uri.starts_with(kScheme)) {
        return {};
    }
    // The path's attributes, ";"-separated; a query ("?...") follows them unchanged.
    const auto query_at = certificate_uri.find('?');
    // query_at counts from the start of the URI, so the scheme's 7 characters are taken off to get
    // the path's length.
    const std::string_view path = certificate_uri.substr(
        kScheme.size(),
        query_at == std::string_view::npos ? std::string_view::npos : query_at - kScheme.size());
    const std::string_view query =
        query_at == std::string_view::npos ? std::string_view{} : certificate_uri.substr(query_at);
    std::vector<std::string_view> attributes;
    bool has_id = false;
    // After the last attribute end is path.size() and start becomes one more, which ends the loop.
    // Empty attributes, as from ";;" or an empty path, are dropped.
    for (std::size_t start = 0; start <= path.size();) {
        auto end = path.find(';', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const auto attribute = path.substr(start, end - start);
        if (!attribute.empty() && !attribute.starts_with("type=")) {
            attributes.push_back(attribute);
            has_id = has_id || attribute.starts_with("id=");
        }
        start = end + 1;
    }
    std::string key{kScheme};
    // A second pass, because "id=" may come after "object=": whether the label goes is known only
    // once all attributes have been read.
    for (const auto attribute : attributes) {
        if (has_id && attribute.starts_with("object=")) {
            continue;
        }
        key.append(attribute).append(";");
    }
    key.append("type=private").append(query);
    return key;
}

std::vector<TokenCertificate> token_certificates() {
    std::vector<TokenCertificate> found;
    ObjectList objects;
    if (!objects.list_certificates()) {
        return found;
    }
    for (unsigned i = 0; i < objects.size(); ++i) {
        char* raw_uri = nullptr;
        if (gnutls_pkcs11_obj_export_url(objects[i], GNUTLS_PKCS11_URL_GENERIC, &raw_uri) < 0) {
            continue;
        }
        const std::unique_ptr<char, void (*)(void*)> uri{raw_uri, gnutls_free};
        unsigned flags = 0;
        // A token whose flags cannot be read is skipped as well, since it cannot be told from a
        // trust store.
        if (gnutls_pkcs11_token_get_flags(uri.get(), &flags) < 0 ||
            (flags & GNUTLS_PKCS11_TOKEN_TRUSTED) != 0) {
            continue;
        }
        std::string key = private_key_uri(uri.get());
        // Made here for its name only; the one sent is made with the PIN.
        const GObjectPtr<GTlsCertificate> certificate{
            g_tls_certificate_new_from_pkcs11_uris(uri.get(), key.c_str(), nullptr)};
        // One certificate that GLib cannot build is passed over without ending the listing, like
        // the failures above.
        if (!certificate) {
            continue;
        }
        found.push_back({uri.get(), std::move(key), certificate_name(certificate.get()),
                         token_label(uri.get())});
    }
    return found;
}

}  // namespace ventarol::shell::gtk
