#include "catalogo/zip_nombre.h"

#include <array>

#include "comun/utf8.h"

namespace rk::catalogo {

namespace {

// Code page 437, bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kCp437Alto = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

std::string zip_nombre_decodificar(std::string_view bytes, bool utf8) {
  if (utf8) return comun::utf8_reparado(bytes);
  // Info-ZIP on Linux, and most tools since, store UTF-8 names without setting the flag. A
  // name that is valid UTF-8 and has bytes above 0x7F is taken as such: code page 437 text
  // almost never forms valid UTF-8 sequences, and "ñ" must not become "├▒".
  bool alto = false;
  for (char ch : bytes) alto = alto || static_cast<unsigned char>(ch) >= 0x80;
  if (alto && comun::utf8_valido(bytes)) return std::string(bytes);
  std::string s;
  s.reserve(bytes.size());
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    comun::utf8_anadir(s, c < 0x80 ? char32_t{c} : char32_t{kCp437Alto[c - 0x80]});
  }
  return s;
}

std::string zip_nombre_archivo(std::string_view nombre) {
  std::string_view ultimo;
  bool hay = false;
  std::size_t i = 0;
  while (i <= nombre.size()) {
    std::size_t fin = nombre.find('/', i);
    if (fin == std::string_view::npos) fin = nombre.size();
    std::string_view parte = nombre.substr(i, fin - i);
    if (!parte.empty() && parte != ".") {
      ultimo = parte;
      hay = true;
    }
    i = fin + 1;
  }
  // A NUL byte would cut the path short at the system call; such a name has no file name.
  if (!hay || ultimo == ".." || ultimo.find('\0') != std::string_view::npos) return {};
  return std::string(ultimo);
}

}  // namespace rk::catalogo
