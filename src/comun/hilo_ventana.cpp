/*
 * Catches waits on the thread marked as the window's. The mark and the permission count belong to
 * each thread, while strict mode and the list of reported call sites are shared by the process.
 */
#include "comun/hilo_ventana.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "comun/fatal.h"
#include "comun/supervisor.h"

namespace rk::comun {
namespace {

thread_local bool t_ventana = false;
// A count rather than a flag, so permissions can nest: waits are barred again once the last one is
// gone.
thread_local int t_permisos = 0;

std::atomic<bool> g_estricto{false};

}  // namespace

void hilo_ventana_marcar(bool es_ventana) { t_ventana = es_ventana; }

bool en_hilo_ventana() { return t_ventana; }

void hilo_ventana_estricto(bool valor) { g_estricto.store(valor); }

void espera_vigilar(const char* que, std::source_location donde) {
  if (!t_ventana || t_permisos > 0) return;
  const std::string texto = std::string("espera en el hilo de la ventana (") + que + ") desde " + donde.file_name() +
                            ":" + std::to_string(donde.line()) + " (" + donde.function_name() + ")";
  if (g_estricto.load()) {
    // The check must stop the program for good, not have it come back.
    supervisor_fin_definitivo();
    fatal(texto);
  }
  static std::mutex m;
  static std::set<std::pair<std::string, unsigned>> vistos;
  {
    std::lock_guard<std::mutex> l(m);
    // Keyed by file and line alone, so a second wait from the same line stays silent even if `que`
    // differs.
    if (!vistos.emplace(donde.file_name(), donde.line()).second) return;
  }
  std::fprintf(stderr, "%s\n", texto.c_str());
}

EsperaPermitida::EsperaPermitida() { ++t_permisos; }
EsperaPermitida::~EsperaPermitida() { --t_permisos; }

}  // namespace rk::comun
