/*
 * Builds, converts and saves the settings record, and applies changes to the one in use. A change
 * runs on a copy under the settings lock, goes to disk with only the file lock held, and is then
 * published under the settings lock again. Two edit helpers meant to run inside such a change
 * settle which account name and role win when the server and the page disagree.
 */
#include "comun/ajustes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "comun/ajustes_vivos.h"
#include "comun/archivo_atomico.h"
#include "comun/descriptor.h"
#include "comun/error_sistema.h"

namespace rk::comun {

std::vector<Publicidad> publicidades_predeterminadas() {
  struct Fila {
    const char* id;
    const char* titulo;
    const char* subtitulo;
  };
  static constexpr Fila filas[] = {
      {"bebidas", "Disfruta el momento", "Tu lugar, tu música"},
      {"botanas", "Algo rico para compartir", "Pide tus favoritas en la barra"},
      {"musica", "Tu música, tu momento", "Elige una canción y disfruta"},
  };
  std::vector<Publicidad> lista;
  lista.reserve(std::size(filas));
  for (const Fila& f : filas) {
    // The image path comes from the id: "bebidas" gives "/publicidad/bebidas.png". Built-in slides
    // start active.
    lista.push_back({f.id, std::string("/publicidad/") + f.id + ".png", f.titulo, f.subtitulo, true});
  }
  return lista;
}

Ajustes ajustes_predeterminados() {
  Ajustes a;
  a.fondoAjuste = "cover";
  return a;
}

Resultado<Ajustes> ajustes_analizar(std::string_view texto) { return json_leer<Ajustes>(texto); }

Resultado<Ajustes> ajustes_analizar_valor(const json& valor) { return json_leer_valor<Ajustes>(valor); }

std::string ajustes_a_json(const Ajustes& ajustes) { return json_escribir(ajustes, FormaJson::compacta); }

std::string ajustes_a_texto_archivo(const Ajustes& ajustes) { return json_escribir(ajustes, FormaJson::bonita); }

Resultado<void> ajustes_escribir(const std::filesystem::path& ruta, const Ajustes& ajustes) {
  if (ruta.has_parent_path()) {
    if (auto hecho = carpeta_crear(ruta.parent_path()); !hecho) return hecho;
  }
  // The file is replaced, not rewritten, yet a file the operator made read-only
  // still refuses the save as it would refuse being opened for writing.
  const Descriptor prueba(::open(ruta.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // ENOENT is the ordinary first save, when there is no file to protect yet.
  if (!prueba && errno != ENOENT) return fallo_sistema(errno);
  return archivo_escribir_atomico(ruta, ajustes_a_texto_archivo(ajustes), 0600);
}

void ajustes_cuenta_del_servidor(AjustesVivos& vivos, Ajustes& a, std::string nombre, std::string rol) {
  // Must run before the assignments below, which overwrite the old values. When the server repeats
  // what is already stored, the pair remembered earlier stays.
  if (a.nombre != nombre || a.rol != rol) vivos.cuenta_reemplazada = {a.servidor, a.token, a.nombre, a.rol};
  a.nombre = std::move(nombre);
  a.rol = std::move(rol);
}

void ajustes_de_la_pagina(AjustesVivos& vivos, Ajustes& a, const Ajustes& nuevo) {
  const auto& r = vivos.cuenta_reemplazada;
  // True only if the account is unchanged on all sides and the page still sends the replaced pair.
  // With role "x" replaced by "y", a page record saying "x" keeps "y".
  const bool anterior = r && nuevo.servidor == a.servidor && nuevo.token == a.token && r->servidor == a.servidor &&
                        r->token == a.token && nuevo.nombre == r->nombre && nuevo.rol == r->rol;
  // Taken out first, because the next line overwrites the whole record.
  std::string nombre = std::move(a.nombre), rol = std::move(a.rol);
  a = nuevo;
  if (anterior) {
    a.nombre = std::move(nombre);
    a.rol = std::move(rol);
  } else {
    // The page sent another account or another name or role, so its values stand and there is no
    // old pair left to recognise.
    vivos.cuenta_reemplazada.reset();
  }
}

Resultado<std::optional<Ajustes>> ajustes_cambiar(AjustesVivos& vivos, const std::function<bool(Ajustes&)>& cambiar,
                                                  SiNoSeEscribe si_falla,
                                                  const std::function<void(const Ajustes&)>& al_guardar) {
  // Every writer holds this one across its write, so the record copied here is the one in
  // use until this save replaces it: the file never goes back to an older record.
  std::lock_guard<std::mutex> archivo(vivos.cerrojo_archivo);
  Ajustes copia;
  {
    std::lock_guard<std::mutex> l(vivos.cerrojo_ajustes);
    copia = vivos.ajustes;
    // A refusal leaves before the disk is touched; edits made to the copy are dropped with it.
    if (!cambiar(copia)) return std::optional<Ajustes>();
  }
  Resultado<void> hecho = ajustes_escribir(vivos.ruta_ajustes, copia);
  if (hecho || si_falla == SiNoSeEscribe::conservar) {
    std::lock_guard<std::mutex> l(vivos.cerrojo_ajustes);
    vivos.ajustes = copia;
  }
  // The failure is reported even when `conservar` has already put the change in use.
  if (!hecho) return hecho.fallo();
  // The file lock is still held here, so a callback that called ajustes_cambiar itself would
  // deadlock.
  if (al_guardar) al_guardar(copia);
  return std::optional<Ajustes>(std::move(copia));
}

}  // namespace rk::comun
