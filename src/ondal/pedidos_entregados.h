#pragma once
// Guests' requests this jukebox has played whose end the account server has not yet taken:
// pedidos.json beside the settings, a compact JSON array of PedidoEntregado.
//
// A request's song is charged when it starts. If the server never hears "tocada" it keeps
// the request pending and hands it out again, and a jukebox that forgot it (a restart, a
// reload of the page) would play and charge it once more. So every report is noted here
// before it goes out, and a request leaves the list only when the server has accepted its
// final state ("tocada" or "omitida"); the page skips the requests listed and sends the
// reports still owed until they are accepted.
//
//   PedidosEntregados p;  p.fijar(config / kArchivoPedidos);
//   p.anotar(base, 17, "sonando");      // before the report is sent
//   p.aceptado(base, 17, "sonando");    // the server answered it
//   auto lista = p.de_servidor(base);   // what the page is told at start and on each poll
//
// One lock guards the list and every write of the file; the file is read once (by the
// start-up step through revisar, or at the first use) and replaced whole through the atomic
// writer. A file that does not read (a pipe or a device in its place too) is moved aside and
// the list starts empty; the start-up step tells the operator on the first screen. A save
// that cannot be made (a folder in the file's place, a full disk) keeps the list in memory
// for the run and is told once (sin_guardar_tomar). Entries untouched for kVigenciaPedido are
// dropped: a request that old is no longer anybody's song.
//
// Losing the list never charges a request twice: its charge carries a request id made from
// the request itself, so the server answers a second charge with the first one's result.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "comun/json_registro.h"
#include "comun/resultado.h"

namespace rk::ondal {

inline constexpr const char* kArchivoPedidos = "pedidos.json";
inline constexpr std::uint64_t kVigenciaPedido = 7 * 24 * 3600;  // seconds

struct PedidoEntregado {
  std::int64_t id = 0;
  std::string estado;      // the last state the jukebox reported: "sonando", "tocada" or "omitida"
  bool informado = false;  // the server accepted the report of `estado`
  std::string servidor;    // base address of the server that handed the request (normalised)
  std::uint64_t fecha = 0;  // Unix seconds when `estado` was first noted

  bool operator==(const PedidoEntregado&) const = default;
};

inline auto descripcion_json(std::type_identity<PedidoEntregado>) {
  using namespace rk::comun;
  return registro_json<PedidoEntregado>("PedidoEntregado",
                                        campo("id", &PedidoEntregado::id).requerido(),
                                        campo("estado", &PedidoEntregado::estado).requerido(),
                                        campo("informado", &PedidoEntregado::informado).requerido(),
                                        campo("servidor", &PedidoEntregado::servidor).requerido(),
                                        campo("fecha", &PedidoEntregado::fecha).requerido());
}

class PedidosEntregados {
 public:
  // `ahora`: Unix seconds; empty, the system clock.
  explicit PedidosEntregados(std::function<std::uint64_t()> ahora = {});

  // The file of the list; before it is set (or when empty) the list lives in memory only.
  void fijar(std::filesystem::path ruta);
  // Reads the file now, if not yet read: the start-up step, so that a damaged file is in the
  // first screen's notice. Answers where a damaged file was moved; none otherwise.
  std::optional<std::filesystem::path> revisar();
  // The reason a save failed, in the operator's words (comun::motivo_archivo), once (a later
  // failure is told again only after a save worked):
  // the list lives on in memory, but a restart will not find what this run noted.
  std::optional<std::string> sin_guardar_tomar();

  // A report of `estado` is about to go out: the request's entry takes that state, not yet
  // accepted (a new state restarts its age; the same one keeps it).
  void anotar(const std::string& servidor, std::int64_t id, const std::string& estado);
  // The server accepted the report of `estado`. A final state takes the request off the list;
  // "sonando" is marked accepted. Nothing changes when a later report replaced the state.
  void aceptado(const std::string& servidor, std::int64_t id, const std::string& estado);
  // The entries of that server, in the order they were first noted.
  std::vector<PedidoEntregado> de_servidor(const std::string& servidor);

 private:
  void cargar();   // under m_
  void guardar();  // under m_; a failure is kept for sin_guardar_tomar
  bool podar(std::uint64_t ahora);  // under m_; whether something went
  std::uint64_t ahora() const;

  std::mutex m_;
  std::function<std::uint64_t()> ahora_;
  std::filesystem::path ruta_;
  bool cargado_ = false;
  std::optional<std::filesystem::path> apartado_;  // where the damaged file went
  bool sin_guardar_ = false;                        // the last save failed
  std::optional<std::string> por_avisar_;           // why, while nobody was told yet
  std::vector<PedidoEntregado> lista_;
};

// "tocada" and "omitida": after them the server has the request as done.
bool estado_pedido_final(const std::string& estado);

}  // namespace rk::ondal
