#include "app/argumentos.h"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace rk::app {
namespace {

using nlohmann::json;

constexpr std::string_view kPrefijoCanal = "__CHANNEL__:";

std::string marco(const std::string& clave, const std::string& comando, const std::string& interior) {
  return "invalid args `" + clave + "` for command `" + comando + "`: " + interior;
}

std::string tipo_invalido(const json& v, const char* esperado) {
  return "invalid type: " + valor_inesperado(v) + ", expected " + esperado;
}

template <class T>
std::string valor_invalido(T n, const char* esperado) {
  return "invalid value: integer `" + std::to_string(n) + "`, expected " + esperado;
}

std::optional<std::uint32_t> id_canal(const std::string& texto) {
  if (texto.compare(0, kPrefijoCanal.size(), kPrefijoCanal) != 0) return std::nullopt;
  const char* ini = texto.data() + kPrefijoCanal.size();
  const char* fin = texto.data() + texto.size();
  if (ini == fin) return std::nullopt;
  std::uint32_t id = 0;
  auto [p, ec] = std::from_chars(ini, fin, id);
  if (ec != std::errc() || p != fin) return std::nullopt;
  return id;
}

// Converts a present, non-null-for-optionals value to its kind; error text when refused.
std::variant<Valor, std::string> convertir(const Parametro& p, const json& v, const shell::Llamada& llamada,
                                           const Proveedores& proveedores, const std::string& comando) {
  switch (p.tipo) {
    case Tipo::texto:
      if (!v.is_string()) return marco(p.clave, comando, tipo_invalido(v, "a string"));
      return Valor(v.get<std::string>());
    case Tipo::booleano:
      if (!v.is_boolean()) return marco(p.clave, comando, tipo_invalido(v, "a boolean"));
      return Valor(v.get<bool>());
    case Tipo::entero:
      if (v.is_number_integer() && !v.is_number_unsigned()) return Valor(v.get<std::int64_t>());
      if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
          return marco(p.clave, comando, valor_invalido(n, "i64"));
        return Valor(static_cast<std::int64_t>(n));
      }
      return marco(p.clave, comando, tipo_invalido(v, "i64"));
    case Tipo::byte:
      if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n > 255) return marco(p.clave, comando, valor_invalido(n, "u8"));
        return Valor(static_cast<std::uint8_t>(n));
      }
      if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        if (n < 0 || n > 255) return marco(p.clave, comando, valor_invalido(n, "u8"));
        return Valor(static_cast<std::uint8_t>(n));
      }
      return marco(p.clave, comando, tipo_invalido(v, "u8"));
    case Tipo::textos: {
      if (!v.is_array()) return marco(p.clave, comando, tipo_invalido(v, "a sequence"));
      std::vector<std::string> lista;
      for (const auto& e : v) {
        if (!e.is_string()) return marco(p.clave, comando, tipo_invalido(e, "a string"));
        lista.push_back(e.get<std::string>());
      }
      return Valor(std::move(lista));
    }
    case Tipo::json:
      return Valor(v);
    case Tipo::registro: {
      auto r = p.lector(v);
      if (auto* error = std::get_if<std::string>(&r)) return marco(p.clave, comando, *error);
      return Valor(std::move(std::get<std::any>(r)));
    }
    case Tipo::canal: {
      if (!v.is_string()) return marco(p.clave, comando, tipo_invalido(v, "a string"));
      const auto& texto = v.get_ref<const std::string&>();
      auto id = id_canal(texto);
      if (!id)
        return "invalid channel value `" + texto + "`, expected a string in the `" + std::string(kPrefijoCanal) +
               "ID` format";
      return Valor(proveedores.canal ? proveedores.canal(llamada, *id) : shell::Canal());
    }
    default:
      std::abort();  // state kinds never reach here
  }
}

}  // namespace

std::string valor_inesperado(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case json::value_t::number_float: {
      std::string t = v.dump();
      if (t.find_first_of(".eEn") == std::string::npos) t += ".0";
      return "floating point `" + t + "`";
    }
    case json::value_t::string: return "string " + v.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

bool Argumentos::tiene(const std::string& clave) const {
  auto it = valores_.find(clave);
  return it != valores_.end() && !std::holds_alternative<std::monostate>(it->second);
}

const Valor& Argumentos::en(const std::string& clave) const {
  auto it = valores_.find(clave);
  if (it == valores_.end()) std::abort();  // a body asked for a key its table entry lacks
  return it->second;
}

std::optional<std::string> Argumentos::texto_opcional(const std::string& clave) const {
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

shell::Shell* Argumentos::manejador() const { return std::get<shell::Shell*>(en("__manejador")); }

std::optional<std::string> argumentos_leer(const std::string& comando, const std::vector<Parametro>& parametros,
                                           const shell::Llamada& llamada, const Proveedores& proveedores,
                                           Argumentos& salida) {
  for (const auto& p : parametros) {
    switch (p.tipo) {
      case Tipo::app: {
        auto e = proveedores.estado_app ? proveedores.estado_app(llamada) : nullptr;
        if (!e) std::abort();  // start-up registers it before the first command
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
        if (llamada.ventana.empty()) return std::string("current webview is not a WebviewWindow");
        salida.poner("__ventana", llamada.ventana);
        continue;
      case Tipo::manejador:
        salida.poner("__manejador", llamada.shell);
        continue;
      default:
        break;
    }
    const json* valor = nullptr;
    if (llamada.args.is_object()) {
      auto it = llamada.args.find(p.clave);
      if (it != llamada.args.end()) valor = &*it;
    }
    if (!valor || (p.opcional && valor->is_null())) {
      if (p.opcional) {
        salida.poner(p.clave, std::monostate{});
        continue;
      }
      return marco(p.clave, comando, "command " + comando + " missing required key " + p.clave);
    }
    auto r = convertir(p, *valor, llamada, proveedores, comando);
    if (auto* error = std::get_if<std::string>(&r)) return *error;
    salida.poner(p.clave, std::move(std::get<Valor>(r)));
  }
  return std::nullopt;
}

}  // namespace rk::app
