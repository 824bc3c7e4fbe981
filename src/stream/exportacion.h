#pragma once
// Saving a copy of a track as an ordinary file the operator chose: a local track is copied
// from its file, a server track downloaded from the account server's media path. The bytes
// go into a hidden partial file in the destination folder (".rukcantarel-{16 hex}.part"),
// flushed and moved over the chosen name only when the transfer is whole; every failure
// removes it and leaves the destination as it was.
//
//   PedidoExportacion p{"/home/bar/Música/copia.mp3", "local", "/música/a.mp3", {}, {}};
//   auto r = exportacion_ejecutar(p, canal);   // "Guardando canción" messages in bytes
//
// A server reply must carry the whole announced body: one that ends short is refused, the
// redirects it follows (at most 5) get the identity headers only on the registered server.
#include <chrono>
#include <functional>
#include <string>

#include "comun/progreso.h"
#include "comun/resultado.h"
#include "ondal/cliente_servidor.h"

namespace rk::stream {

inline constexpr const char* kFaseExportacion = "Guardando canción";
inline constexpr std::chrono::milliseconds kRitmoExportacion{100};

inline constexpr const char* kTextoExportarBloqueado = "Este equipo está bloqueado por el administrador.";
inline constexpr const char* kTextoSinCarpetaDestino = "Elige una carpeta de destino";
inline constexpr const char* kTextoCarpetaNoExiste = "La carpeta de destino no existe.";
inline constexpr const char* kTextoDestinoCarpeta = "Selecciona un nombre de archivo.";
inline constexpr const char* kTextoMismoArchivo = "El archivo ya se encuentra en ese destino.";
inline constexpr const char* kTextoRutaExportarInvalida = "La pista no tiene una ruta de descarga válida.";
inline constexpr const char* kTextoExportarNoMedio = "El servidor no devolvió un archivo de audio o video.";
inline constexpr const char* kTextoExportarInterrumpida = "Se interrumpió la descarga. Puedes volver a intentarlo.";
inline constexpr const char* kPrefijoExportarEscritura = "No se pudo guardar el archivo: ";
inline constexpr const char* kPrefijoExportarRenombre = "No se pudo terminar de guardar: ";

struct PedidoExportacion {
  std::string destino;  // the file to write, with its folder
  std::string origen;   // "servidor" downloads; anything else copies a local file
  std::string ruta;     // the local file, or the server path ("/player/media?…")
  std::string servidor;  // the session's, for a server track
  std::string token;
};

struct EntornoExportacion {
  ondal::OpcionesCliente cliente;  // identity, waits, time-outs, test CA
  std::function<std::chrono::steady_clock::time_point()> reloj;  // progress pacing; empty: steady clock
};

// pista_exportar's blocking body (the block and the session are checked before it). Answers
// the destination as text (invalid UTF-8 replaced), or the error text.
comun::Resultado<std::string> exportacion_ejecutar(const PedidoExportacion& pedido, const comun::CanalProgreso& canal,
                                                   const EntornoExportacion& entorno = {});

}  // namespace rk::stream
