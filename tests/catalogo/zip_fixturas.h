#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/medios_archivos.h"
#include "support/medios_temporal.h"

namespace rk::pruebas {

// Runs a shell command line; answers its exit status.
int orden_ejecutar(const std::string& linea);

// Bytes that compress well but still need matches from far back: random blocks repeated at
// distances of up to 60 KiB, with text between them.
std::string datos_prueba(std::size_t tamano, std::uint32_t semilla);

// Raw material of a hand-made zip: every field is written as given, so tests can lie.
struct EntradaCruda {
  std::string nombre;  // bytes of the name
  std::string datos;   // compressed bytes as stored
  std::uint16_t metodo = 0;
  std::uint16_t banderas = 0;
  std::uint32_t crc = 0;
  std::uint64_t descomprimido = 0;
};

// A stored entry with a correct CRC and size.
EntradaCruda entrada_almacenada(std::string nombre, std::string contenido);

// A zip file from raw entries; with zip64 the sizes and offsets live in Zip64 records.
std::string zip_construir(const std::vector<EntradaCruda>& entradas, bool zip64 = false);

// python3 zipfile: metodo is "stored", "deflate", "bzip2" or "lzma".
void zip_python(const std::filesystem::path& zip, const std::string& metodo,
                const std::vector<std::filesystem::path>& archivos);

}  // namespace rk::pruebas
