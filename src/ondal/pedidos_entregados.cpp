#include "ondal/pedidos_entregados.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "comun/archivo_apartar.h"
#include "comun/archivo_atomico.h"
#include "comun/archivo_leer.h"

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
  lista_.clear();
}

void PedidosEntregados::cargar() {
  if (cargado_) return;
  cargado_ = true;
  if (ruta_.empty()) return;
  auto texto = comun::archivo_leer(ruta_, kMayorArchivo, O_NOFOLLOW);
  if (!texto) {
    // A folder or pipe of that name is not a list of ours; a file that does not read is kept.
    if (texto.numero() != ENOENT && texto.numero() != comun::kArchivoNoRegular)
      (void)comun::archivo_apartar(ruta_, std::chrono::system_clock::now());
    return;
  }
  auto leida = comun::json_leer<std::vector<PedidoEntregado>>(*texto);
  if (!leida) {
    (void)comun::archivo_apartar(ruta_, std::chrono::system_clock::now());
    return;
  }
  lista_ = std::move(leida).valor();
  podar(ahora());
}

bool PedidosEntregados::podar(std::uint64_t ahora) {
  return std::erase_if(lista_, [ahora](const PedidoEntregado& p) { return p.fecha + kVigenciaPedido < ahora; }) > 0;
}

void PedidosEntregados::guardar() {
  if (ruta_.empty()) return;
  // A failed write keeps the list in memory for this run; the old file stays whole.
  if (!comun::carpeta_crear(ruta_.parent_path())) return;
  (void)comun::archivo_escribir_atomico(ruta_, comun::json_escribir(lista_));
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
