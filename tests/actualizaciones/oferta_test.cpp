// The two gates of an update offer: every rule of the offer checks, and the signature over
// the five signed lines.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <string>

#include "actualizaciones/oferta.h"

namespace rk::actualizaciones {
namespace {

// Also the normalized form that DevuelveLaFormaEscrita expects back, so it must stay lowercase,
// without a port or dot segments.
const std::string kUrl = "https://ondal.rukcantarel.com/descargas/rukcantarel/RukCantarel-1.3.0.deb";
// The uppercase literals in the tests below are this same digest; change them together.
const std::string kSha = "5ac4e72f6e9d2edf631a9278b6b9a68f107bd494e7cfe3220329b0d5cd24863e";

// Positional initialization: the values follow the field order of Version, so reordering its
// fields breaks this line or silently swaps strings.
Version oferta_valida() { return Version{"1.3.0", {"Mejoras"}, "2025-06-02", kUrl, kSha, 262144, "deb", ""}; }

// Each case applies its change to a fresh valid offer and names the exact text expected, so a
// rejection by the wrong rule fails the test too.
TEST(OfertaValidar, CadaRegla) {
  struct Caso {
    const char* que;
    std::function<void(Version&)> cambiar;
    const char* texto;  // nullptr: passes
  };
  // Limits are tested in pairs, the last value accepted and the first refused. For the address, 52
  // is the length of everything up to the file name and 4 that of ".deb", so 2000 - 52 - 4 = 1944
  // letters make exactly 2000 bytes. The notes limit is on the sum: 12000 + 8000 passes, 12000 +
  // 8001 does not. An address that does not parse, such as port 99999, answers kTextoUrlInvalida;
  // one that parses but leads elsewhere, such as port 8443, answers kTextoNoOficial.
  const Caso casos[] = {
      {"válida", [](Version&) {}, nullptr},
      {"no se analiza", [](Version& v) { v.url = "https://ondal.rukcantarel.com:99999/descargas/rukcantarel/a.deb"; }, kTextoUrlInvalida},
      {"vacía", [](Version& v) { v.url = ""; }, kTextoUrlInvalida},
      {"sin esquema", [](Version& v) { v.url = "/descargas/rukcantarel/a.deb"; }, kTextoUrlInvalida},
      {"mayúsculas en esquema y host",
       [](Version& v) { v.url = "HTTPS://ONDAL.RUKCANTAREL.COM/descargas/rukcantarel/a.deb"; }, nullptr},
      {"443 escrito", [](Version& v) { v.url = "https://ondal.rukcantarel.com:443/descargas/rukcantarel/a.deb"; }, nullptr},
      {"8443", [](Version& v) { v.url = "https://ondal.rukcantarel.com:8443/descargas/rukcantarel/a.deb"; }, kTextoNoOficial},
      {"http", [](Version& v) { v.url = "http://ondal.rukcantarel.com/descargas/rukcantarel/a.deb"; }, kTextoNoOficial},
      {"http con 443", [](Version& v) { v.url = "http://ondal.rukcantarel.com:443/descargas/rukcantarel/a.deb"; }, kTextoNoOficial},
      {"otro host", [](Version& v) { v.url = "https://ondal.rukcantarel.com.example/descargas/rukcantarel/a.deb"; }, kTextoNoOficial},
      {"host en IP", [](Version& v) { v.url = "https://127.0.0.1/descargas/rukcantarel/a.deb"; }, kTextoNoOficial},
      {"usuario", [](Version& v) { v.url = "https://u@ondal.rukcantarel.com/descargas/rukcantarel/a.deb"; }, kTextoNoOficial},
      {"clave", [](Version& v) { v.url = "https://:c@ondal.rukcantarel.com/descargas/rukcantarel/a.deb"; }, kTextoNoOficial},
      {"consulta", [](Version& v) { v.url = kUrl + "?x=1"; }, kTextoNoOficial},
      {"consulta vacía", [](Version& v) { v.url = kUrl + "?"; }, kTextoNoOficial},
      {"fragmento vacío", [](Version& v) { v.url = kUrl + "#"; }, kTextoNoOficial},
      {"sale del prefijo con ..",
       [](Version& v) { v.url = "https://ondal.rukcantarel.com/descargas/rukcantarel/../otra/a.deb"; }, kTextoNoOficial},
      {"sale con %2e%2e",
       [](Version& v) { v.url = "https://ondal.rukcantarel.com/descargas/rukcantarel/%2e%2E/a.deb"; }, kTextoNoOficial},
      {"prefijo en mayúsculas", [](Version& v) { v.url = "https://ondal.rukcantarel.com/Descargas/rukcantarel/a.deb"; }, kTextoNoOficial},
      {"barra invertida antes de @",
       [](Version& v) { v.url = "https://ondal.rukcantarel.com\\@otro.example/descargas/rukcantarel/a.deb"; }, kTextoNoOficial},
      {"url de 2000 bytes",
       [](Version& v) { v.url = "https://ondal.rukcantarel.com/descargas/rukcantarel/" + std::string(2000 - 52 - 4, 'a') + ".deb"; },
       nullptr},
      {"url de 2001 bytes",
       [](Version& v) { v.url = "https://ondal.rukcantarel.com/descargas/rukcantarel/" + std::string(2001 - 52 - 4, 'a') + ".deb"; },
       kTextoSinVerificacion},
      {"fecha de 64 bytes", [](Version& v) { v.fecha = std::string(64, 'f'); }, nullptr},
      {"fecha de 65 bytes", [](Version& v) { v.fecha = std::string(65, 'f'); }, kTextoSinVerificacion},
      {"sha256 en mayúsculas", [](Version& v) { v.sha256 = "5AC4E72F6E9D2EDF631A9278B6B9A68F107BD494E7CFE3220329B0D5CD24863E"; }, nullptr},
      {"sha256 corto", [](Version& v) { v.sha256 = kSha.substr(1); }, kTextoSinVerificacion},
      {"sha256 no hexadecimal", [](Version& v) { v.sha256 = "g" + kSha.substr(1); }, kTextoSinVerificacion},
      {"sha256 vacío", [](Version& v) { v.sha256 = ""; }, kTextoSinVerificacion},
      {".DEB en la ruta", [](Version& v) { v.url = "https://ondal.rukcantarel.com/descargas/rukcantarel/a.DEB"; }, nullptr},
      {"formato DEB", [](Version& v) { v.formato = "DEB"; }, kTextoIncompatible},
      {"appimage y .AppImage",
       [](Version& v) {
         // Format and extension have to agree, so both change together; the extension may be in
         // mixed case, the format may not.
         v.formato = "appimage";
         v.url = "https://ondal.rukcantarel.com/descargas/rukcantarel/a.AppImage";
       },
       nullptr},
      {"formato de otra plataforma",
       [](Version& v) {
         // Here format and extension agree with each other, so the refusal comes from the
         // platform, "linux" in the call below.
         v.formato = "exe";
         v.url = "https://ondal.rukcantarel.com/descargas/rukcantarel/a.exe";
       },
       kTextoIncompatible},
      {"ruta con otra extensión", [](Version& v) { v.url = "https://ondal.rukcantarel.com/descargas/rukcantarel/a.deb.exe"; }, kTextoIncompatible},
      {"ruta sin punto", [](Version& v) { v.url = "https://ondal.rukcantarel.com/descargas/rukcantarel/adeb"; }, kTextoIncompatible},
      {"tamano 0", [](Version& v) { v.tamano = 0; }, kTextoInformacionInvalida},
      {"tamano 1", [](Version& v) { v.tamano = 1; }, nullptr},
      {"tamano 1500000000", [](Version& v) { v.tamano = 1'500'000'000; }, nullptr},
      {"tamano 1500000001", [](Version& v) { v.tamano = 1'500'000'001; }, kTextoInformacionInvalida},
      {"sin tamano", [](Version& v) { v.tamano.reset(); }, nullptr},
      {"80 notas", [](Version& v) { v.notas.assign(80, "n"); }, nullptr},
      {"81 notas", [](Version& v) { v.notas.assign(81, "n"); }, kTextoInformacionInvalida},
      {"notas de 20000 bytes", [](Version& v) { v.notas = {std::string(12000, 'n'), std::string(8000, 'n')}; }, nullptr},
      {"notas de 20001 bytes", [](Version& v) { v.notas = {std::string(12000, 'n'), std::string(8001, 'n')}; },
       kTextoInformacionInvalida},
      // The first failed rule answers: the address before the digest before the format.
      {"dos fallas",
       [](Version& v) {
         v.sha256 = "";
         v.url = "https://otro.example/descargas/rukcantarel/a.deb";
       },
       kTextoNoOficial},
  };
  for (const auto& c : casos) {
    Version v = oferta_valida();
    c.cambiar(v);
    auto r = oferta_validar(v, "linux");
    if (c.texto) {
      EXPECT_FALSE(r) << c.que;
      EXPECT_EQ(r.error(), c.texto) << c.que;
    } else {
      EXPECT_TRUE(r) << c.que << ": " << r.error();
    }
  }
}

TEST(OfertaValidar, DevuelveLaFormaEscrita) {
  Version v = oferta_valida();
  // Every normalization at once: outer blanks trimmed, scheme and host lowercased, the default
  // port dropped and "x/.." resolved. The caller must use the returned address, not v.url, because
  // only the returned one is in checked form.
  v.url = " HTTPS://Ondal.RukCantarel.com:443/descargas/rukcantarel/x/../RukCantarel-1.3.0.deb\t";
  EXPECT_EQ(*oferta_validar(v, "linux"), kUrl);
  // The same deb offer passes for "linux", so the platform argument decides which formats are
  // accepted.
  EXPECT_EQ(oferta_validar(oferta_valida(), "windows").error(), kTextoIncompatible);
  // An unknown platform accepts no format rather than falling back to a default.
  EXPECT_EQ(oferta_validar(oferta_valida(), "beos").error(), kTextoIncompatible);
}

// A key pair made for the test, signing the way the maker's signer does.
class Firmante {
 public:
  // Every Firmante generates its own pair, which is what lets the "otra clave" case get a valid
  // key that did not sign.
  Firmante() {
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> c(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                            EVP_PKEY_CTX_free);
    EVP_PKEY* k = nullptr;
    // Without a key no result below would mean anything, so the run stops here.
    if (EVP_PKEY_keygen_init(c.get()) != 1 || EVP_PKEY_keygen(c.get(), &k) != 1) std::abort();
    // keygen hands over ownership of k; from here clave_ frees it.
    clave_.reset(k);
  }
  std::string publica() const {
    unsigned char b[32];
    // Goes in as the room in b and comes back as the bytes written, 32 for an Ed25519 public key.
    std::size_t n = sizeof b;
    EVP_PKEY_get_raw_public_key(clave_.get(), b, &n);
    // 32 bytes become 44 Base64 characters, 45 with the newline, the same shape as
    // kClavePublicador.
    return base64(std::string(reinterpret_cast<char*>(b), n)) + "\n";
  }
  std::string firmar(const std::string& texto) const {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char f[64];
    std::size_t n = sizeof f;
    // The digest argument must be null: Ed25519 does its own hashing, and OpenSSL signs with it
    // only in one call over the whole text, not in updates.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, clave_.get());
    EVP_DigestSign(ctx.get(), f, &n, reinterpret_cast<const unsigned char*>(texto.data()), texto.size());
    // No newline here, unlike the key: firma_verificar does not trim the signature, so one would
    // make it malformed.
    return base64(std::string(reinterpret_cast<char*>(f), n));
  }
  static std::string base64(const std::string& b) {
    // EVP_EncodeBlock also writes a closing zero byte, hence the + 1. For a 64-byte signature that
    // is 4 * 22 + 1 = 89.
    std::string r(4 * ((b.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()), reinterpret_cast<const unsigned char*>(b.data()),
                                  static_cast<int>(b.size()));
    // The returned count leaves out the closing zero, so this cuts it off: 89 becomes 88.
    r.resize(static_cast<std::size_t>(n));
    return r;
  }

 private:
  // The deleter is a function pointer and has to be given here; the constructor's reset keeps it.
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> clave_{nullptr, EVP_PKEY_free};
};

TEST(FirmaVerificar, TextoFirmado) {
  Version v = oferta_valida();
  v.sha256 = "5AC4E72F6E9D2EDF631A9278B6B9A68F107BD494E7CFE3220329B0D5CD24863E";
  // The digest is signed in lowercase even when the offer has it in uppercase. Platform and
  // architecture are in the text although oferta_valida sets neither. Each of the five lines ends
  // in a newline, the last one included.
  EXPECT_EQ(texto_firmado(v), "rukcantarel/act/1\n1.3.0\nlinux\nx86_64\n" + kSha + "\n");
}

TEST(FirmaVerificar, Casos) {
  const Firmante firmante;
  const std::string clave = firmante.publica();
  Version firmada = oferta_valida();
  // Signed once the other fields are set, since the signature covers the text built from them.
  firmada.firma = firmante.firmar(texto_firmado(firmada));
  // The control for the table: if the untouched offer failed, the cases that expect
  // kTextoFirmaInvalida would pass for the wrong reason.
  ASSERT_TRUE(firma_verificar(firmada, clave));
  // The key text is trimmed; the signature is not.
  EXPECT_TRUE(firma_verificar(firmada, "  \n" + clave + " \r\n"));

  struct Caso {
    const char* que;
    // Takes the key as well as the offer, so a case can break either side.
    std::function<void(Version&, std::string&)> cambiar;
    const char* texto;
  };
  // Text that does not decode and text that decodes to something wrong get different answers. A
  // signature that is not Base64 is malformed, while 63 decoded bytes are merely invalid; in the
  // same way "clave?" is a key error, but a 31-byte key ends as an invalid signature. The address
  // is not signed, so a changed one still verifies here and only oferta_validar guards it.
  const Caso casos[] = {
      {"sha256 en mayúsculas, firmado en minúsculas",
       [](Version& v, std::string&) { v.sha256 = "5AC4E72F6E9D2EDF631A9278B6B9A68F107BD494E7CFE3220329B0D5CD24863E"; }, nullptr},
      {"sólo la url cambiada", [](Version& v, std::string&) { v.url += "x"; }, nullptr},
      {"otras notas, fecha, tamaño y formato",
       [](Version& v, std::string&) {
         // None of these fields is in the signed text, so the signature still holds; code that
         // relies on them cannot lean on it.
         v.notas = {"x"};
         v.fecha = "x";
         v.tamano = 5;
         v.formato = "appimage";
       },
       nullptr},
      {"otra versión", [](Version& v, std::string&) { v.version = "1.3.1"; }, kTextoFirmaInvalida},
      {"otro digest", [](Version& v, std::string&) { v.sha256[0] = '6'; }, kTextoFirmaInvalida},
      {"firma vacía", [](Version& v, std::string&) { v.firma = ""; }, kTextoFirmaInvalida},
      {"firma que no es Base64", [](Version& v, std::string&) { v.firma = "no es base64!"; }, kTextoFirmaMalFormada},
      {"firma con salto de línea", [](Version& v, std::string&) { v.firma += "\n"; }, kTextoFirmaMalFormada},
      {"firma corta", [](Version& v, std::string&) { v.firma = Firmante::base64(std::string(63, 'x')); }, kTextoFirmaInvalida},
      {"otra clave", [](Version&, std::string& c) { c = Firmante().publica(); }, kTextoFirmaInvalida},
      {"clave de 31 bytes", [](Version&, std::string& c) { c = Firmante::base64(std::string(31, 'k')); }, kTextoFirmaInvalida},
      {"clave ilegible", [](Version&, std::string& c) { c = "clave?"; }, kTextoClaveEditor},
      {"clave ilegible antes que la firma", [](Version& v, std::string& c) {
         // Both are unreadable and the key's text is expected, which fixes the order: key first,
         // then signature.
         c = "clave?";
         v.firma = "!";
       },
       kTextoClaveEditor},
  };
  for (const auto& c : casos) {
    // Fresh copies of offer and key, so one case's damage does not reach the next.
    Version v = firmada;
    std::string k = clave;
    c.cambiar(v, k);
    auto r = firma_verificar(v, k);
    if (c.texto) {
      EXPECT_EQ(r.error(), c.texto) << c.que;
    } else {
      EXPECT_TRUE(r) << c.que << ": " << r.error();
    }
  }
}

// An unreadable key would answer kTextoClaveEditor before the signature was looked at, so getting
// kTextoFirmaInvalida shows that the built-in key text decodes.
TEST(FirmaVerificar, LaClaveDeLaCompilacionSeLee) {
  // A signature made by anyone else fails on the signature, not on the key.
  EXPECT_EQ(firma_verificar(oferta_valida(), kClavePublicador).error(), kTextoFirmaInvalida);
}

}  // namespace
}  // namespace rk::actualizaciones
