#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rk::catalogo {

// One playable track. Field order is the order of its JSON form.
struct Pista {
  std::string id;         // local: "l:" + ruta
  std::string titulo;
  std::string artista;
  std::string album;
  std::string genero;
  double duracion = 0;    // seconds; 0 when unreadable
  std::string tipo;       // "audio" or "video"
  std::string origen;     // "local" for the local library
  std::string ruta;
  std::optional<std::string> portada;
  std::optional<std::string> cdg;
  std::uint64_t tamano = 0;
  bool karaoke = false;
  std::string categoria;

  bool operator==(const Pista&) const = default;
};

// A track as a player's queue holds it: a guest's request from the account server also says
// whether it is free and its number (the page sets both; every other track has neither).
struct PistaDeCola : Pista {
  std::optional<bool> sinCobro;
  std::optional<std::int64_t> pedidoId;

  bool operator==(const PistaDeCola&) const = default;
};

// One group of the local library.
struct Categoria {
  std::string nombre;
  std::optional<std::string> portada;
  std::uint64_t total = 0;

  bool operator==(const Categoria&) const = default;
};

// The result of a scan: tracks in catalogue order, categories in order of first appearance.
struct Catalogo {
  std::vector<Pista> pistas;
  std::vector<Categoria> categorias;

  bool operator==(const Catalogo&) const = default;
};

}  // namespace rk::catalogo
