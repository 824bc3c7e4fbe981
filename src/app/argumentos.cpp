/*
 * Turns the JSON arguments of one call into typed values by walking the command's parameter table.
 * argumentos_leer takes the states, the window and the shell from the call or the providers, and
 * passes what the page sent through convertir, whose result is the Valor alternative that the
 * getters of Argumentos later ask for. A value the page got wrong comes back as a Fallo, while a
 * missing provider or a body that disagrees with its row aborts the process.
 */
#include "app/argumentos.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "comun/json_registro.h"
#include "shell/puente.h"

namespace rk::app {
namespace {

using nlohmann::json;

std::string marco(const std::string& clave, const std::string& comando, const std::string& interior) {
  return shell::texto_args_invalidos(clave, comando, interior);
}

// Reads one value with the shared JSON toolkit's rules and texts.
template <class T>
comun::Resultado<Valor> con_codec(const Parametro& p, const json& v, const std::string& comando) {
  T dato{};
  if (auto r = comun::CodecJson<T>::leer(v, dato); !r) return comun::Fallo{marco(p.clave, comando, r.error())};
  return Valor(std::move(dato));
}

// Converts a present, non-null-for-optionals value to its kind; error text when refused.
comun::Resultado<Valor> convertir(const Parametro& p, const json& v, const shell::Llamada& llamada,
                                  const Proveedores& proveedores, const std::string& comando) {
  // The C++ type chosen here must match the getter the body uses: Tipo::byte is held as uint8_t,
  // so byte() finds it and entero() on the same key aborts.
  switch (p.tipo) {
    case Tipo::texto: return con_codec<std::string>(p, v, comando);
    case Tipo::booleano: return con_codec<bool>(p, v, comando);
    case Tipo::entero: return con_codec<std::int64_t>(p, v, comando);
    case Tipo::byte: return con_codec<std::uint8_t>(p, v, comando);
    case Tipo::textos: return con_codec<std::vector<std::string>>(p, v, comando);
    case Tipo::json:
      return Valor(v);
    case Tipo::registro: {
      // The row must carry a lector, since calling an empty std::function throws; registro<T>()
      // later needs exactly the type the reader put in the std::any.
      auto r = p.lector(v);
      if (!r) return comun::Fallo{marco(p.clave, comando, r.error())};
      return Valor(std::move(r).valor());
    }
    case Tipo::canal: {
      if (!proveedores.canal) std::abort();  // every dispatcher is given a channel maker
      // The maker gets the key and the command because its error text goes back as it comes,
      // without marco.
      auto r = proveedores.canal(llamada, v, p.clave, comando);
      if (!r) return r.fallo();
      return Valor(std::move(r).valor());
    }
    default:
      std::abort();  // state kinds never reach here
  }
}

}  // namespace

// False both for an optional that came missing or null, stored as monostate, and for a key that
// was never stored.
bool Argumentos::tiene(const std::string& clave) const {
  auto it = valores_.find(clave);
  return it != valores_.end() && !std::holds_alternative<std::monostate>(it->second);
}

const Valor& Argumentos::en(const std::string& clave) const {
  auto it = valores_.find(clave);
  if (it == valores_.end()) fila_rota(clave, "que su fila no declara");
  return it->second;
}

// Must not return: en() and the typed getters dereference their iterator or pointer right after
// calling it.
void Argumentos::fila_rota(const std::string& clave, const char* como) const {
  std::fprintf(stderr, "%s: su cuerpo lee la clave %s %s\n", comando_.c_str(), clave.c_str(), como);
  std::abort();
}

std::optional<std::string> Argumentos::texto_opcional(const std::string& clave) const {
  // Asked first because texto() aborts on the monostate of an absent optional.
  if (!tiene(clave)) return std::nullopt;
  return texto(clave);
}

std::optional<bool> Argumentos::booleano_opcional(const std::string& clave) const {
  if (!tiene(clave)) return std::nullopt;
  return booleano(clave);
}

std::optional<nlohmann::json> Argumentos::json_opcional(const std::string& clave) const {
  if (!tiene(clave)) return std::nullopt;
  return json(clave);
}

comun::Resultado<Argumentos> argumentos_leer(const std::string& comando, const std::vector<Parametro>& parametros,
                                             const shell::Llamada& llamada, const Proveedores& proveedores) {
  Argumentos salida(comando);
  for (const auto& p : parametros) {
    switch (p.tipo) {
      case Tipo::app: {
        auto e = proveedores.estado_app ? proveedores.estado_app(llamada) : nullptr;
        if (!e) std::abort();  // start-up registers it before the first command
        // Both state kinds use the key "estado", so a row can declare only one of them: a second
        // would replace the first and its getter would abort.
        salida.poner("estado", std::move(e));
        continue;
      }
      case Tipo::upd: {
        auto e = proveedores.estado_actualizador ? proveedores.estado_actualizador(llamada) : nullptr;
        if (!e) std::abort();
        salida.poner("estado", std::move(e));
        continue;
      }
      case Tipo::ventana:
        // Every window of this shell is a web-view window; a call without one is not.
        if (llamada.ventana.empty()) return comun::Fallo{shell::kTextoNoEsVentana};
        salida.poner("__ventana", llamada.ventana);
        continue;
      case Tipo::manejador:
        salida.poner("__manejador", llamada.shell);
        continue;
      default:
        break;
    }
    const json* valor = nullptr;
    // Arguments that are not an object count as having no keys: optional parameters are absent and
    // the first required one fails.
    if (llamada.args.is_object()) {
      auto it = llamada.args.find(p.clave);
      if (it != llamada.args.end()) valor = &*it;
    }
    // A null for a required parameter goes on to convertir: Tipo::json keeps it as a value, and
    // for other kinds their reader decides.
    if (!valor || (p.opcional && valor->is_null())) {
      if (p.opcional) {
        salida.poner(p.clave, std::monostate{});
        continue;
      }
      return comun::Fallo{marco(p.clave, comando, shell::texto_falta_clave(comando, p.clave))};
    }
    auto r = convertir(p, *valor, llamada, proveedores, comando);
    if (!r) return r.fallo();
    salida.poner(p.clave, std::move(r).valor());
  }
  return salida;
}

}  // namespace rk::app
