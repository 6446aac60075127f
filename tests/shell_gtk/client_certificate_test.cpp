#include "shell/gtk/client_certificate.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/gtk/certificate_question.hpp"

namespace ventarol::shell::gtk {
namespace {

// A1 files made at run time by openssl: a certificate of a throwaway authority with its key,
// one without its key, and a file that is no certificate at all.
class A1Files : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        char name[] = "/tmp/a1-files-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder_ = name;
        const std::string d = folder_.string();
        const std::string script =
            "cd '" + d +
            "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ac.key -out ac.pem -days 2 "
            "-subj '/CN=AC de teste' 2>/dev/null && "
            "openssl req -newkey rsa:2048 -nodes -keyout a1.key -out a1.csr "
            "-subj '/O=ICP-Brasil/CN=EMPRESA EXEMPLO\\, LTDA:12345678000199' 2>/dev/null && "
            "openssl x509 -req -in a1.csr -CA ac.pem -CAkey ac.key -CAcreateserial -out a1.pem "
            "-days 2 2>/dev/null && "
            "openssl pkcs12 -export -in a1.pem -inkey a1.key -out a1.p12 -passout pass:segredo && "
            "openssl pkcs12 -export -in a1.pem -nokeys -out sem-chave.p12 -passout pass:segredo";
        ASSERT_EQ(std::system(script.c_str()), 0);
        std::ofstream{folder_ / "texto.p12"} << "não é um certificado";
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
    static std::filesystem::path folder_;
};

std::filesystem::path A1Files::folder_;

TEST_F(A1Files, OpensTheCertificateWithItsPasswordAndSaysWhyNot) {
    const auto loaded = load_a1_certificate(folder_ / "a1.p12", "segredo");
    ASSERT_TRUE(loaded.has_value()) << loaded.error().text;
    EXPECT_EQ(certificate_name(loaded->get()), "EMPRESA EXEMPLO, LTDA:12345678000199");

    struct Case {
        std::string file;
        const char* password;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"a1.p12", "errada", "Senha incorreta."},
        {"a1.p12", "", "Senha incorreta."},
        {"sem-chave.p12", "segredo", "O arquivo não é um certificado A1 (.p12 ou .pfx)."},
        {"texto.p12", "segredo", "O arquivo não é um certificado A1 (.p12 ou .pfx)."},
        {"falta.p12", "segredo", "Não foi possível ler o arquivo do certificado."},
    };
    for (const auto& [file, password, text] : cases) {
        SCOPED_TRACE(file + " / " + password);
        const auto failed = load_a1_certificate(folder_ / file, password);
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error().text, text);
    }
}

// The text names a certificate, whose subject the file's maker chose, and the page is HTML:
// nothing in the text or the address becomes markup or leaves the attribute.
TEST(CertificateRefusedPage, EscapesWhatItWrites) {
    const auto page =
        certificate_refused_page("O certificado “a<b>&c”", "local://x/\"onclick=\"alert(1)");
    EXPECT_NE(page.find("O certificado “a&lt;b&gt;&amp;c”"), std::string::npos);
    EXPECT_NE(page.find("data-start=\"local://x/&quot;onclick=&quot;alert(1)\""),
              std::string::npos);
    EXPECT_EQ(page.find("@"), std::string::npos) << "a placeholder was left";
}

}  // namespace
}  // namespace ventarol::shell::gtk
