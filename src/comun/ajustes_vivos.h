#pragma once
// The running program's settings: the record in use and its lock, the file it is saved to
// and the lock that puts the saves in turn. The application state holds them; the modules
// that read or save the settings (the account-server client) take only this part of it.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "comun/ajustes.h"
#include "comun/resultado.h"

namespace rk::comun {

struct AjustesVivos {
  std::filesystem::path ruta_ajustes;
  // Guards `ajustes`, held only to copy or replace it: never across the disk.
  std::mutex cerrojo_ajustes;
  Ajustes ajustes;
  // Held by a save for its whole step (ajustes_cambiar): saves write ajustes.json one at a
  // time, in the order their changes were made. Taken before cerrojo_ajustes, never after.
  std::mutex cerrojo_archivo;

  // Guarded by cerrojo_ajustes: the account's name and role that the back end replaced with
  // the server's (ajustes_cuenta_del_servidor), kept while the server and token stay those.
  struct CuentaReemplazada {
    std::string servidor, token, nombre, rol;
  };
  std::optional<CuentaReemplazada> cuenta_reemplazada;
};

// A copy of the whole record, the lock held only while it is made.
inline Ajustes ajustes_clonar(AjustesVivos& vivos) {
  std::lock_guard<std::mutex> l(vivos.cerrojo_ajustes);
  return vivos.ajustes;
}

// For a `cambiar` of ajustes_cambiar (the settings lock is held): the account's name and role
// as the server gave them, for the account `a` is logged in to.
void ajustes_cuenta_del_servidor(AjustesVivos& vivos, Ajustes& a, std::string nombre, std::string rol);

// For a `cambiar` of ajustes_cambiar: the page's whole record `nuevo` in place of `a`. A record
// the page composed before it learned of a name and role the back end stored (it still holds
// the replaced ones, for the same server and token) keeps the stored ones: otherwise a save in
// flight while the catalogue arrived would bring the old ones back for good.
void ajustes_de_la_pagina(AjustesVivos& vivos, Ajustes& a, const Ajustes& nuevo);

// When a change could not be written: `descartar` leaves the record in use as it was;
// `conservar` still puts the change in use (the file catches up with the next save).
enum class SiNoSeEscribe { descartar, conservar };

// Saves a change of the settings. `cambiar` edits a copy of the record in use, with the
// settings lock held (false: there is nothing to save, and nothing is written). The copy is
// written to ajustes.json with that lock released, so readers never wait on the disk, and then
// becomes the record in use. `al_guardar` (the saved record) runs after it, before the next
// save starts, without the settings lock. Answers the saved record, none when `cambiar`
// declined, or the write's failure.
Resultado<std::optional<Ajustes>> ajustes_cambiar(AjustesVivos& vivos, const std::function<bool(Ajustes&)>& cambiar,
                                                  SiNoSeEscribe si_falla = SiNoSeEscribe::descartar,
                                                  const std::function<void(const Ajustes&)>& al_guardar = {});

}  // namespace rk::comun
