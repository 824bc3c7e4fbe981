#include "ondal/pedidos_entregados.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>

#include "comun/archivo_apartar.h"
#include "comun/archivo_atomico.h"
#include "comun/archivo_leer.h"
#include "comun/error_sistema.h"

namespace rk::ondal {
namespace {

// A few hundred entries at most in a real bar; anything far bigger is not ours.
constexpr std::uint64_t kMayorArchivo = 4 * 1024 * 1024;

}  // namespace

bool estado_pedido_final(const std::string& estado) { return estado == "tocada" || estado == "omitida"; }

PedidosEntregados::PedidosEntregados(std::function<std::uint64_t()> ahora) : ahora_(std::move(ahora)) {}

std::uint64_t PedidosEntregados::ahora() const {
  if (ahora_) return ahora_();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return s.count() > 0 ? static_cast<std::uint64_t>(s.count()) : 0;
}

void PedidosEntregados::fijar(std::filesystem::path ruta) {
  std::lock_guard<std::mutex> l(m_);
  ruta_ = std::move(ruta);
  cargado_ = false;
  apartado_.reset();
  sin_guardar_ = false;
  por_avisar_.reset();
  lista_.clear();
}

std::optional<std::filesystem::path> PedidosEntregados::revisar() {
  std::lock_guard<std::mutex> l(m_);
  cargar();
  return apartado_;
}

std::optional<std::string> PedidosEntregados::sin_guardar_tomar() {
  std::lock_guard<std::mutex> l(m_);
  cargar();
  return std::exchange(por_avisar_, std::nullopt);
}

void PedidosEntregados::cargar() {
  if (cargado_) return;
  cargado_ = true;
  if (ruta_.empty()) return;
  auto texto = comun::archivo_leer(ruta_, kMayorArchivo, O_NOFOLLOW);
  bool danado = false;
  if (!texto) {
    std::error_code ec;
    if (texto.numero() == comun::kArchivoNoRegular && std::filesystem::is_directory(ruta_, ec)) {
      // A folder of that name is not a list of ours and stays; no list can be saved there,
      // which the operator learns now rather than after a restart.
      guardar();
      return;
    }
    // Anything else that exists and does not read (a pipe or a device in its place too) is
    // kept aside, and a new list is saved where it was; but not one this user may not read,
    // which is someone else's and whole as far as anyone knows.
    danado = texto.numero() != ENOENT && texto.numero() != ENOTDIR && !comun::sin_permiso(texto.numero());
  } else if (auto leida = comun::json_leer<std::vector<PedidoEntregado>>(*texto)) {
    lista_ = std::move(leida).valor();
    podar(ahora());
  } else {
    danado = true;
  }
  if (!danado) return;
  auto copia = comun::archivo_apartar(ruta_, std::chrono::system_clock::now());
  if (copia) apartado_ = std::move(copia).valor();
}

bool PedidosEntregados::podar(std::uint64_t ahora) {
  return std::erase_if(lista_, [ahora](const PedidoEntregado& p) { return p.fecha + kVigenciaPedido < ahora; }) > 0;
}

void PedidosEntregados::guardar() {
  if (ruta_.empty()) return;
  // A failed write keeps the list in memory for this run; the old file stays whole.
  comun::Resultado<void> r = comun::carpeta_crear(ruta_.parent_path());
  if (r) r = comun::archivo_escribir_atomico(ruta_, comun::json_escribir(lista_));
  if (r) {
    sin_guardar_ = false;
    return;
  }
  if (sin_guardar_) return;
  sin_guardar_ = true;
  // The operator reads why in a bar's words; the log keeps the system's.
  por_avisar_ = comun::motivo_archivo(r.fallo());
  std::fprintf(stderr, "no se pudo guardar la lista de pedidos %s: %s\n", ruta_.c_str(), r.error().c_str());
}

void PedidosEntregados::anotar(const std::string& servidor, std::int64_t id, const std::string& estado) {
  std::lock_guard<std::mutex> l(m_);
  cargar();
  const std::uint64_t t = ahora();
  podar(t);
  auto it = std::find_if(lista_.begin(), lista_.end(),
                         [&](const PedidoEntregado& p) { return p.id == id && p.servidor == servidor; });
  if (it == lista_.end()) {
    lista_.push_back({id, estado, false, servidor, t});
  } else {
    if (it->estado != estado) it->fecha = t;
    it->estado = estado;
    it->informado = false;
  }
  guardar();
}

void PedidosEntregados::aceptado(const std::string& servidor, std::int64_t id, const std::string& estado) {
  std::lock_guard<std::mutex> l(m_);
  cargar();
  auto it = std::find_if(lista_.begin(), lista_.end(),
                         [&](const PedidoEntregado& p) { return p.id == id && p.servidor == servidor; });
  if (it == lista_.end() || it->estado != estado) return;
  if (estado_pedido_final(estado))
    lista_.erase(it);
  else if (!it->informado)
    it->informado = true;
  else
    return;
  guardar();
}

std::vector<PedidoEntregado> PedidosEntregados::de_servidor(const std::string& servidor) {
  std::lock_guard<std::mutex> l(m_);
  cargar();
  if (podar(ahora())) guardar();
  std::vector<PedidoEntregado> r;
  for (const auto& p : lista_)
    if (p.servidor == servidor) r.push_back(p);
  return r;
}

}  // namespace rk::ondal
