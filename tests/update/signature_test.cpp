// The signature check against keys and signatures that Debian's minisign makes at test time.
#include "update/signature.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/base64.hpp"

namespace ventarol::update {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// without an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the content is out of its buffer
// before a command reads the file.
void write_file(const fs::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string base64_of(std::string_view text) {
    return base::base64_encode(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A helper that returns a value cannot use a fatal assertion. On bad Base64 it records a failure
// and returns an empty string, and the calling test goes on.
std::string text_of(std::string_view base64) {
    const auto bytes = base::base64_decode(base64);
    EXPECT_TRUE(bytes.has_value());
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A line feed at the end does not add an empty last line, and a carriage return would stay part of
// its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Puts a line feed after each line, the last one too, so it undoes lines_of() for text that ends
// in one. An empty list gives an empty file.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line + '\n';
    }
    return out;
}

// A scratch directory with throwaway minisign keys; removed with the test.
class Minisign {
  public:
    Minisign() {
        // mkdtemp replaces the six X characters in place with a unique suffix, so it needs a
        // writable string, which afterwards holds the real directory name.
        std::string pattern = (fs::temp_directory_path() / "ventarol-signature-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        dir_ = pattern;
        write_file(dir_ / "package", kPackageText);
    }
    ~Minisign() {
        std::error_code ignored;
        // The overload with an error code does not throw. An exception leaving a destructor would
        // end the whole test program.
        fs::remove_all(dir_, ignored);
    }
    // A copy would share the directory, and whichever object went first would delete the other's
    // keys.
    Minisign(const Minisign&) = delete;
    Minisign& operator=(const Minisign&) = delete;

    static constexpr std::string_view kPackageText = "installer bytes\x00\xff of release 1.0.4";

    // Returns a fresh copy, so a test can change its bytes without touching the file that minisign
    // signs.
    std::vector<std::uint8_t> package() const { return {kPackageText.begin(), kPackageText.end()}; }

    // Makes an unencrypted key pair; returns the Base64 of its public-key file.
    std::string make_key(const std::string& name) {
        run("minisign -G -W -p '" + path(name + ".pub") + "' -s '" + path(name + ".key") + "'");
        return base64_of(read_file(dir_ / (name + ".pub")));
    }

    // Signs the package; returns the Base64 of the signature file, as a manifest carries it.
    std::string sign(const std::string& key, const std::string& options = "") {
        // Numbering the files (sig-1, sig-2, ...) lets one key sign several times in a test
        // without overwriting an earlier signature.
        const std::string sig = path("sig-" + std::to_string(++signatures_));
        // The options go into the shell command as they are, so the caller quotes them, as in "-t
        // 'version:1.0.4'". The paths are put in single quotes here.
        run("minisign -S " + options + " -s '" + path(key + ".key") + "' -x '" + sig + "' -m '" +
            path("package") + "'");
        return base64_of(read_file(sig));
    }

  private:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    static void run(const std::string& command) {
        // With standard input at /dev/null a command that asks a question gets end of file instead
        // of blocking the test run. Its output is dropped as well.
        const std::string quiet = command + " </dev/null >/dev/null 2>&1";
        if (std::system(quiet.c_str()) != 0) {
            // A missing minisign also ends here, since the shell then returns a non-zero status.
            // The exception fails the running test and names the command.
            throw std::runtime_error("command failed: " + command);
        }
    }

    fs::path dir_;
    int signatures_ = 0;
};

// The signature file with one line replaced.
std::string with_line(const std::string& signature_base64, std::size_t index,
                      const std::string& line) {
    // Lines count from 0: the untrusted comment, the signature record, the trusted comment and the
    // global signature. at() throws on an index outside the file.
    auto lines = lines_of(text_of(signature_base64));
    lines.at(index) = line;
    return base64_of(joined(lines));
}

// Turns success into a text too, so one string comparison covers accepted and refused signatures
// and a failure prints the reason.
std::string error_of(const base::Result<void>& result) {
    return result ? std::string("(accepted)") : result.error().text;
}

constexpr std::string_view kVerificationFailed = "The signature verification failed";
constexpr std::string_view kInvalidEncoding = "Invalid encoding in minisign data";
constexpr std::string_view kUnsupported =
    "This signature algorithm is not supported by this implementation";

TEST(SignatureCheck, AcceptsHashedAndLegacySignaturesAndRejectsAChangedByte) {
    Minisign ms;
    const std::string key = ms.make_key("a");
    const std::string hashed = ms.sign("a");
    const std::string legacy = ms.sign("a", "-l");
    // The fixture really makes both kinds: "ED" signs the BLAKE2b-512 hash, "Ed" the bytes.
    ASSERT_EQ(text_of(lines_of(text_of(hashed)).at(1)).substr(0, 2), "ED");
    ASSERT_EQ(text_of(lines_of(text_of(legacy)).at(1)).substr(0, 2), "Ed");

    for (const std::string& signature : {hashed, legacy}) {
        auto package = ms.package();
        EXPECT_EQ(error_of(verify_signature(package, signature, key, "1.0.4", false)),
                  "(accepted)");
        // Changes the first and then the last byte, so a check that skips either end of the
        // package would be noticed.
        for (std::size_t at : {std::size_t{0}, package.size() - 1}) {
            auto changed = package;
            changed[at] ^= 0x01;
            EXPECT_EQ(error_of(verify_signature(changed, signature, key, "1.0.4", false)),
                      kVerificationFailed);
        }
        // An added zero byte leaves the signed bytes intact as a prefix; the length has to count
        // too.
        auto longer = package;
        longer.push_back(0);
        EXPECT_EQ(error_of(verify_signature(longer, signature, key, "1.0.4", false)),
                  kVerificationFailed);
    }
}

// The package absorbed as it arrives, in pieces of any size, checks as the whole package does;
// a package absorbed only in part is hashed whole at the check.
TEST(SignatureCheck, PackageAbsorbedInPiecesChecksLikeTheWholePackage) {
    Minisign ms;
    const std::string key = ms.make_key("a");
    const std::string hashed = ms.sign("a", "-t 'version:1.0.4'");
    const std::string legacy = ms.sign("a", "-l -t 'version:1.0.4'");
    // Lengths of the pieces, cut to what is left of the package. {0, 5, 0, 1000} absorbs nothing,
    // five bytes, nothing, and then the rest.
    const std::vector<std::vector<std::size_t>> splits = {
        {},               // nothing absorbed
        {1000},           // all at once
        {1, 1, 1, 1000},  // tiny pieces, then the rest
        {0, 5, 0, 1000},  // empty pieces among them
        {7},              // only a part
    };
    for (const std::string& signature : {hashed, legacy}) {
        for (const bool change : {false, true}) {
            // The change is made before absorbing, so the absorbed pieces and the package given to
            // check() hold the same bytes.
            auto package = ms.package();
            if (change) {
                package[package.size() / 2] ^= 0x01;
            }
            for (const auto& split : splits) {
                // A new object for every split, because absorbed bytes add up inside it.
                SignatureCheck check(signature, key, "1.0.4", false);
                std::size_t at = 0;
                for (const std::size_t length : split) {
                    // Keeps the piece inside the package: subspan() past the end is undefined, and
                    // 1000 stands for "everything left".
                    const std::size_t piece = std::min(length, package.size() - at);
                    check.absorb(std::span(package).subspan(at, piece));
                    at += piece;
                }
                EXPECT_EQ(error_of(check.check(package)),
                          change ? std::string(kVerificationFailed) : "(accepted)")
                    << split.size() << " pieces, " << at << " bytes absorbed";
            }
        }
    }
    // Faults of the texts come out of check(), in the same order, whatever was absorbed.
    SignatureCheck broken("!", "Zg", "1.0.4", false);
    broken.absorb(ms.package());
    // "Invalid padding" is the fault of the key text "Zg". The signature text "!" is broken too,
    // but the key is read first.
    EXPECT_EQ(error_of(broken.check(ms.package())), "Invalid padding");
    // The signature names 1.0.4 and the check is told 1.0.5. Both ways of checking must refuse
    // this with the same text.
    SignatureCheck other_version(hashed, key, "1.0.5", false);
    other_version.absorb(ms.package());
    EXPECT_EQ(error_of(other_version.check(ms.package())),
              error_of(verify_signature(ms.package(), hashed, key, "1.0.5", false)));
}

TEST(SignatureCheck, AcceptsCarriageReturnsBeforeLineFeeds) {
    Minisign ms;
    const std::string key = ms.make_key("a");
    const std::string signature = ms.sign("a", "-t 'version:1.0.4'");
    // Decodes the file, puts a carriage return before each line feed and encodes it again, as if
    // the file had passed through a Windows editor.
    auto crlf = [](const std::string& base64) {
        std::string text;
        for (char c : text_of(base64)) {
            text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        return base64_of(text);
    };
    // Requiring a signed version makes this stricter. A carriage return left at the end of the
    // trusted comment would turn the version into "1.0.4\r" and also change the text that the
    // global signature covers.
    EXPECT_EQ(error_of(verify_signature(ms.package(), crlf(signature), crlf(key), "1.0.4", true)),
              "(accepted)");
}

TEST(SignatureCheck, RejectsASignatureMadeWithAnotherKey) {
    Minisign ms;
    const std::string key = ms.make_key("a");
    // Called for the key file it leaves behind, which sign("b") reads below; the public key it
    // returns is not needed.
    ms.make_key("b");
    EXPECT_EQ(error_of(verify_signature(ms.package(), ms.sign("b"), key, "1.0.4", false)),
              "The signature was created with a different key than the one provided");
}

TEST(SignatureCheck, RejectsAChangedTrustedComment) {
    Minisign ms;
    const std::string key = ms.make_key("a");
    for (const std::string& options : {std::string(), std::string("-l")}) {
        const std::string signature = ms.sign("a", options + " -t 'version:1.0.4'");
        // The announced version is changed along with the comment, so the two agree and the
        // version check has nothing to object to. The refusal must come from the global signature,
        // which covers the trusted comment.
        const std::string forged = with_line(signature, 2, "trusted comment: version:1.0.5");
        EXPECT_EQ(error_of(verify_signature(ms.package(), forged, key, "1.0.5", false)),
                  kVerificationFailed);
    }
}

TEST(SignatureCheck, RejectsTextsThatAreNotBase64) {
    Minisign ms;
    const std::string key = ms.make_key("a");
    const std::string signature = ms.sign("a");
    // Symbol 32 is the blank in "not base64!", at offset 3 counted from 0.
    EXPECT_EQ(error_of(verify_signature(ms.package(), "not base64!", key, "1.0.4", false)),
              "Invalid symbol 32, offset 3.");
    // Without its first character the text no longer has a length divisible by four, so decoding
    // fails at the end.
    EXPECT_EQ(error_of(verify_signature(ms.package(), signature.substr(1), key, "1.0.4", false)),
              "Invalid padding");
    std::string broken_key = key;
    // The asterisk is character 42 and no Base64 symbol; symbol and offset both appear in the
    // expected message.
    broken_key[10] = '*';
    EXPECT_EQ(error_of(verify_signature(ms.package(), signature, broken_key, "1.0.4", false)),
              "Invalid symbol 42, offset 10.");
    // The key is read first: its fault wins over the signature's.
    EXPECT_EQ(error_of(verify_signature(ms.package(), "!", "Zg", "1.0.4", false)),
              "Invalid padding");
}

TEST(SignatureCheck, RejectsFilesThatAreNotUtf8) {
    Minisign ms;
    const std::string key = ms.make_key("a");
    const std::string signature = ms.sign("a");
    const std::string second_sentence =
        " could not be decoded, please check if it is a valid base64 string. The signature must "
        "be the contents of the `.sig` file generated by minisign, as a string.";
    // In order: bytes that occur nowhere in UTF-8, a lead byte without its continuation, an
    // encoded surrogate (U+D800), an overlong slash, a code point above U+10FFFF, and a three-byte
    // character cut after two. A decoder that looks only at the bit pattern would let the
    // surrogate and the overlong form through.
    for (const std::string not_utf8 : {"\xff\xfe", "comment \xc3\x28", "\xed\xa0\x80", "\xc0\xaf",
                                       "\xf4\x90\x80\x80", "cut \xe2\x82"}) {
        const std::string text = base64_of(not_utf8);
        EXPECT_EQ(error_of(verify_signature(ms.package(), text, key, "1.0.4", false)),
                  "The signature " + text + second_sentence);
        // The message speaks of "The signature" even when the key is the faulty text, and quotes
        // the text that failed.
        EXPECT_EQ(error_of(verify_signature(ms.package(), signature, text, "1.0.4", false)),
                  "The signature " + text + second_sentence);
    }
}

TEST(SignatureCheck, RejectsMalformedMinisignFiles) {
    Minisign ms;
    const std::string key = ms.make_key("a");
    const std::string signature = ms.sign("a");
    const auto sig_lines = lines_of(text_of(signature));
    const auto key_lines = lines_of(text_of(key));
    // The decoded bytes of the signature record: 2 for the algorithm, 8 for the key id and 64 for
    // the signature, 74 in total. The row with substr(0, 73) is thus exactly one byte short. The
    // key record has 2 + 8 + 32 = 42 bytes.
    const std::string record = text_of(sig_lines.at(1));
    const std::string key_record = text_of(key_lines.at(1));

    struct Case {
        std::string signature_file;
        std::string key_file;
        std::string_view error;
        std::string_view why;
    };
    // Rows take the lines of a working pair and spoil a single part, so the expected error can be
    // traced to that part. A wrong length or layout gives the encoding error; a record of the
    // right length with unknown algorithm letters gives the unsupported error.
    const Case cases[] = {
        {joined({sig_lines[0], sig_lines[1], sig_lines[2]}), joined(key_lines), kInvalidEncoding,
         "three lines"},
        {"", joined(key_lines), kInvalidEncoding, "empty file"},
        {joined({sig_lines[0], base64_of(record.substr(0, 73)), sig_lines[2], sig_lines[3]}),
         joined(key_lines), kInvalidEncoding, "signature record one byte short"},
        {joined({sig_lines[0], sig_lines[1] + "x", sig_lines[2], sig_lines[3]}), joined(key_lines),
         kInvalidEncoding, "signature line not Base64"},
        {joined({sig_lines[0], sig_lines[1], sig_lines[2], base64_of(std::string(65, 'g'))}),
         joined(key_lines), kInvalidEncoding, "global signature of 65 bytes"},
        {joined({sig_lines[0], sig_lines[1], "trusted comment:", sig_lines[3]}), joined(key_lines),
         kInvalidEncoding, "trusted-comment prefix without its blank"},
        {joined({sig_lines[0], sig_lines[1], "untrusted comment: x", sig_lines[3]}),
         joined(key_lines), kInvalidEncoding, "third line is no trusted comment"},
        {joined(sig_lines), joined({key_lines[0]}), kInvalidEncoding, "key file of one line"},
        {joined(sig_lines), joined({key_lines[0], base64_of(key_record + "x")}), kInvalidEncoding,
         "key record of 43 bytes"},
        {joined({sig_lines[0], base64_of("Ex" + record.substr(2)), sig_lines[2], sig_lines[3]}),
         joined(key_lines), kUnsupported, "signature algorithm Ex"},
        {joined({sig_lines[0], base64_of("ed" + record.substr(2)), sig_lines[2], sig_lines[3]}),
         joined(key_lines), kUnsupported, "algorithm markers are case-sensitive in the first byte"},
        {joined(sig_lines), joined({key_lines[0], base64_of("Ex" + key_record.substr(2))}),
         kUnsupported, "key algorithm Ex"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(verify_signature(ms.package(), base64_of(c.signature_file),
                                            base64_of(c.key_file), "1.0.4", false)),
                  c.error)
            << c.why;
    }
}

TEST(SignatureCheck, ChecksTheSignedVersionAgainstTheAnnouncedOne) {
    Minisign ms;
    const std::string key = ms.make_key("a");
    const std::string v104 = ms.sign("a", "-t 'version:1.0.4'");
    // Tabs separate the fields of the trusted comment. The first version field decides: 1.0.4 is
    // accepted and 9.9.9 refused, though both are in the comment.
    const std::string first_field_decides =
        ms.sign("a", "-t 'build:42\tversion:1.0.4\tversion:9.9.9'");
    const std::string unparsable = ms.sign("a", "-t 'version:nightly-7'");
    const std::string none = ms.sign("a");  // minisign's own comment: timestamp and file name
    // Leading v letters are dropped from the signed version too, so vv1.0.4+7 matches an announced
    // 1.0.4+7.
    const std::string vprefixed = ms.sign("a", "-t 'version:vv1.0.4+7'");

    const auto mismatch = [](std::string_view signed_version, std::string_view announced) {
        return "The update was signed for version " + std::string(signed_version) +
               " but the update endpoint announced version " + std::string(announced) +
               ". The endpoint response may have been tampered with to force installing a "
               "different release.";
    };
    const std::string unsigned_version =
        "The update signature does not specify the version it was signed for, which "
        "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
        "`requireSignedVersion`.";

    struct Case {
        // A reference to one of the strings above, so those have to live as long as the table.
        const std::string& signature;
        std::string_view announced;
        bool require;
        std::string error;
    };
    // Versions that parse are compared with their build metadata, so 1.0.4 does not match 1.0.4+1.
    // A signed text that is no version, such as nightly-7, matches when the announced text is the
    // same. A comment without a version passes unless one is required.
    const Case cases[] = {
        {v104, "1.0.4", false, "(accepted)"},
        {v104, "v1.0.4", false, "(accepted)"},
        {v104, "1.0.4", true, "(accepted)"},
        {v104, "1.0.5", false, mismatch("1.0.4", "1.0.5")},
        {v104, "1.0.4+1", false, mismatch("1.0.4", "1.0.4+1")},
        {first_field_decides, "1.0.4", true, "(accepted)"},
        {first_field_decides, "9.9.9", false, mismatch("1.0.4", "9.9.9")},
        {vprefixed, "1.0.4+7", false, "(accepted)"},
        {unparsable, "nightly-7", false, "(accepted)"},
        {unparsable, "nightly-8", false, mismatch("nightly-7", "nightly-8")},
        {unparsable, "1.0.4", false, mismatch("nightly-7", "1.0.4")},
        {none, "1.0.4", false, "(accepted)"},
        {none, "1.0.4", true, unsigned_version},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            error_of(verify_signature(ms.package(), c.signature, key, c.announced, c.require)),
            c.error)
            << c.announced << (c.require ? " (required)" : "");
    }
}

}  // namespace
}  // namespace ventarol::update
