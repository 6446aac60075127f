#include "shell/gtk/token_certificates.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ventarol::shell::gtk {
namespace {

TEST(PrivateKeyUri, PairsTheKeyByIdOrElseByLabel) {
    const struct {
        const char* certificate;
        const char* key;
    } cases[] = {
        // The ID pairs them: the certificate's label is dropped, the key's may differ.
        {"pkcs11:model=M;serial=1;token=Token%20A;id=%0A;object=certificado;type=cert",
         "pkcs11:model=M;serial=1;token=Token%20A;id=%0A;type=private"},
        // Without an ID the label is all there is.
        {"pkcs11:token=T;object=a3;type=cert", "pkcs11:token=T;object=a3;type=private"},
        // A query (the module to use) stays.
        {"pkcs11:token=T;id=%01;type=cert?module-name=softhsm2",
         "pkcs11:token=T;id=%01;type=private?module-name=softhsm2"},
        {"https://example.org/a3", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(private_key_uri(c.certificate), c.key) << c.certificate;
    }
}

// A software token made at run time (softhsm2, found by the library through SOFTHSM2_CONF),
// holding an A3 certificate and its key under different labels, paired by ID.
class SoftwareToken : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        char name[] = "/tmp/token-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder_ = name;
        const std::string d = folder_.string();
        std::filesystem::create_directory(folder_ / "objects");
        std::ofstream{folder_ / "softhsm2.conf"} << "directories.tokendir = " << d
                                                 << "/objects\nobjectstore.backend = file\n";
        ::setenv("SOFTHSM2_CONF", (d + "/softhsm2.conf").c_str(), 1);
        const std::string script =
            "cd '" + d +
            "' && softhsm2-util --init-token --free --label 'Token de teste' --pin 4321 "
            "--so-pin 87654321 >/dev/null && "
            "openssl req -x509 -newkey rsa:2048 -nodes -keyout a3.key -out a3.pem -days 2 "
            "-subj '/O=ICP-Brasil/CN=EMPRESA A3:12345678000199' 2>/dev/null && "
            "openssl pkcs8 -topk8 -nocrypt -in a3.key -out a3.p8 && "
            "softhsm2-util --import a3.p8 --token 'Token de teste' --label chave --id 0b "
            "--pin 4321 >/dev/null && "
            "GNUTLS_PIN=4321 p11tool --provider /usr/lib/softhsm/libsofthsm2.so --login --write "
            "--load-certificate a3.pem --label certificado --id 0b "
            "'pkcs11:token=Token%20de%20teste' >/dev/null 2>&1 && rm a3.key a3.p8";
        ASSERT_EQ(std::system(script.c_str()), 0);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
    static std::filesystem::path folder_;
};
std::filesystem::path SoftwareToken::folder_;

TEST_F(SoftwareToken, OffersItsCertificateAndUnlocksItsKeyWithThePinOnly) {
    const auto found = token_certificates();
    ASSERT_EQ(found.size(), 1u);
    const auto& token = found.front();
    EXPECT_EQ(token.name, "EMPRESA A3:12345678000199");
    EXPECT_EQ(token.token, "Token de teste");

    const auto wrong = unlock_token_certificate(token, "0000");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().text, "PIN incorreto.");

    // The key of the certificate made signs: GIO finds the key the URI names, with the PIN.
    const auto unlocked = unlock_token_certificate(token, "4321");
    ASSERT_TRUE(unlocked) << unlocked.error().text;
    char* key_uri = nullptr;
    g_object_get(unlocked->get(), "private-key-pkcs11-uri", &key_uri, nullptr);
    const GCharPtr held{key_uri};
    ASSERT_TRUE(held);
    EXPECT_TRUE(std::string{held.get()}.ends_with(";type=private?pin-value=4321")) << held.get();
}

}  // namespace
}  // namespace ventarol::shell::gtk
