// Turns the built web interface folder into a C++ table of Brotli-compressed assets.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../tipos_mime.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "uso: generar_recursos <carpeta> <salida.cpp>\n";
    return 2;
  }
  fs::path raiz = argv[1];
  std::vector<fs::path> archivos;
  for (const auto& e : fs::recursive_directory_iterator(raiz)) {
    if (e.is_regular_file()) archivos.push_back(e.path());
  }
  std::sort(archivos.begin(), archivos.end());

  std::ostringstream out;
  out << "// Generated from the built web interface. Do not edit.\n"
         "#include \"shell/recursos.h\"\n\nnamespace {\n";
  std::ostringstream tabla;
  int i = 0;
  for (const auto& ruta : archivos) {
    std::ifstream f(ruta, std::ios::binary);
    std::string datos((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> comp(BrotliEncoderMaxCompressedSize(datos.size()) + 64);
    size_t tam = comp.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               datos.size(), reinterpret_cast<const uint8_t*>(datos.data()), &tam,
                               comp.data())) {
      std::cerr << "no se pudo comprimir " << ruta << "\n";
      return 1;
    }
    std::string clave = "/" + fs::relative(ruta, raiz).generic_string();
    out << "const unsigned char d" << i << "[] = {";
    for (size_t k = 0; k < tam; ++k) {
      if (k % 24 == 0) out << "\n";
      out << static_cast<unsigned>(comp[k]) << ',';
    }
    out << "};\n";
    tabla << "    {\"" << clave << "\", d" << i << ", " << tam << ", " << datos.size() << ", \""
          << rk::shell::tipo_mime_de_ruta(clave) << "\"},\n";
    ++i;
  }
  out << "const rk::shell::Recurso entradas[] = {\n" << tabla.str() << "};\n}  // namespace\n\n"
      << "const rk::shell::TablaRecursos& tabla_recursos_web() {\n"
      << "  static const rk::shell::TablaRecursos t{entradas, " << i << "};\n  return t;\n}\n";
  std::ofstream salida(argv[2], std::ios::binary | std::ios::trunc);
  salida << out.str();
  return salida ? 0 : 1;
}
