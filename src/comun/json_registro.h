#pragma once
// Records to and from JSON: declare the fields once, get both readers and the writer.
//
//   // pista.h (any namespace; the declaration is found next to the type)
//   struct Pista {
//     std::string id;
//     std::string titulo;
//     double duracion = 0.0;               // member initialisers are the missing-key defaults
//     std::optional<std::string> portada;  // optional: null allowed, written as null
//     std::int64_t umbralBajo = 0;
//     nlohmann::json extra;                // any value, passed through
//   };
//   inline auto descripcion_json(std::type_identity<Pista>) {
//     using namespace rk::comun;
//     return registro_json<Pista>("Pista",                      // refusals say "struct Pista"
//         campo("id", &Pista::id).requerido(),                  // "missing field `id`"
//         campo("titulo", &Pista::titulo).requerido(),
//         campo("duracion", &Pista::duracion),
//         campo("portada", &Pista::portada),
//         campo("umbralBajo", &Pista::umbralBajo).alias("umbral_bajo"),
//         campo("extra", &Pista::extra));
//   }
//
//   Resultado<Pista> r = json_leer<Pista>(texto);        // text: errors end " at line L column C"
//   Resultado<Pista> v = json_leer_valor<Pista>(valor);  // parsed nlohmann value: no position
//   if (!r) return r.fallo();
//   std::string compacto = json_escribir(*r);                     // members in declared order
//   std::string bonito = json_escribir(*r, FormaJson::bonita);    // 2-space indent, no final newline
//   std::vector<Pista> lista = *json_leer<std::vector<Pista>>(texto_de_lista);
//
// Rules every record gets: keys match byte for byte (or the alias); unknown keys are
// skipped with their values; a field given twice (also under its alias) is refused
// with "duplicate field `k`" naming its own key; absent fields keep the member's
// initial value, required ones are refused with "missing field `k`" (the first in
// declared order). The array form lists the fields in declared order and may stop
// early while no required field is left out ("invalid length n, expected struct X
// with N elements"); a longer array is "trailing characters" in text and
// "invalid length n, expected fewer elements in array" in a value. Integers are
// strict (no 5.0, no 1e2, no wrap: "invalid value: integer `-1`, expected u32");
// a double takes any number; null only for std::optional and json members.
// Nesting is limited to 128 levels; the text must hold exactly one value.
//
// A record that holds a std::map (directly or in a member record) should declare
// `Registro() = default;`: GCC 12 warns falsely when such aggregates are brace-initialised.
//
// Supported member types: std::string, bool, all integer types, double, float,
// std::optional<T>, std::vector<T>, std::map<std::string, T>,
// std::unordered_map<std::string, T>, json, and other declared records. For a
// member that needs its own rules, write a codec (same shape as the ones below)
// and declare the field with campo_con<MiCodec>("clave", &T::miembro).

#include <array>
#include <bitset>
#include <iterator>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "comun/json_escritor.h"
#include "comun/json_lector.h"
#include "comun/resultado.h"

namespace rk::comun {

// ---- value reader helpers ----

// How a refusal names a parsed value: "unit value", "boolean `true`", "integer `5`",
// "floating point `5.0`", "string \"x\"", "sequence", "map".
std::string json_describir(const json& valor);

// The not yet visited elements of an array value.
struct ElementosJson {
  json::const_iterator actual;
  json::const_iterator fin;
  static ElementosJson de(const json& arreglo) { return {arreglo.cbegin(), arreglo.cend()}; }
};

// Takes the next element: none when the array is exhausted, a copy of the text
// when it is a string, otherwise "invalid type: ..., expected a string".
Resultado<std::optional<std::string>> json_texto_siguiente(ElementosJson& elementos);

// ---- codecs: how one member type is read from text, read from a value, written ----
//
//   static bool leer(LectorJson&, T&);                   // false: the error is left in the reader
//   static Resultado<void> leer(const json&, T&);        // error text without position
//   static void escribir(EscritorJson&, const T&);
//
// The text reader keeps its failure in itself (a pull reader stops at the first one and
// reports its position); the value reader answers each failure as a Resultado.

template <class T, class = void>
struct CodecJson;

template <class T>
concept RegistroJson = requires { descripcion_json(std::type_identity<T>{}); };

template <>
struct CodecJson<std::string> {
  static bool leer(LectorJson& l, std::string& d) { return l.leer_texto(d, "a string"); }
  static Resultado<void> leer(const json& v, std::string& d) {
    if (!v.is_string()) return Fallo{json_tipo_invalido(json_describir(v), "a string")};
    d = v.get_ref<const std::string&>();
    return {};
  }
  static void escribir(EscritorJson& e, const std::string& v) { e.texto(v); }
};

template <>
struct CodecJson<bool> {
  static bool leer(LectorJson& l, bool& d) { return l.leer_bool(d, "a boolean"); }
  static Resultado<void> leer(const json& v, bool& d) {
    if (!v.is_boolean()) return Fallo{json_tipo_invalido(json_describir(v), "a boolean")};
    d = v.get<bool>();
    return {};
  }
  static void escribir(EscritorJson& e, bool v) { e.booleano(v); }
};

namespace detalle {

template <class T>
constexpr std::string_view nombre_entero() {
  constexpr bool con_signo = std::is_signed_v<T>;
  switch (sizeof(T)) {
    case 1: return con_signo ? "i8" : "u8";
    case 2: return con_signo ? "i16" : "u16";
    case 4: return con_signo ? "i32" : "u32";
    default: return con_signo ? "i64" : "u64";
  }
}

// Fits a parsed integer into T. Answers false when out of range.
template <class T>
bool entero_ajustar(bool negativo, std::uint64_t sin_signo, std::int64_t con_signo, T& d) {
  if (!negativo) {
    if (sin_signo > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
    d = static_cast<T>(sin_signo);
    return true;
  }
  if constexpr (std::is_signed_v<T>) {
    if (con_signo < static_cast<std::int64_t>(std::numeric_limits<T>::min())) return false;
    d = static_cast<T>(con_signo);
    return true;
  } else {
    return false;
  }
}

}  // namespace detalle

template <class T>
struct CodecJson<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr std::string_view esperado = detalle::nombre_entero<T>();

  static bool leer(LectorJson& l, T& d) {
    if constexpr (std::is_same_v<T, std::uint64_t>) {
      return json_numero_leer(l, d);
    } else {
      NumeroJson n;
      if (!l.leer_numero(n, esperado)) return false;
      if (n.tipo == NumeroJson::Tipo::flotante) return l.fallar(json_tipo_invalido(n.describir(), esperado));
      if (!detalle::entero_ajustar(n.tipo == NumeroJson::Tipo::con_signo, n.sin_signo, n.con_signo, d))
        return l.fallar(json_valor_invalido(n.describir(), esperado));
      return true;
    }
  }
  static Resultado<void> leer(const json& v, T& d) {
    bool ok;
    if (v.is_number_unsigned()) {
      ok = detalle::entero_ajustar(false, v.get<std::uint64_t>(), 0, d);
    } else if (v.is_number_integer()) {
      const std::int64_t x = v.get<std::int64_t>();
      ok = detalle::entero_ajustar(x < 0, static_cast<std::uint64_t>(x), x, d);
    } else {
      return Fallo{json_tipo_invalido(json_describir(v), esperado)};
    }
    if (!ok) return Fallo{json_valor_invalido(json_describir(v), esperado)};
    return {};
  }
  static void escribir(EscritorJson& e, T v) {
    if constexpr (std::is_signed_v<T>) e.entero(static_cast<std::int64_t>(v));
    else e.entero(static_cast<std::uint64_t>(v));
  }
};

template <class T>
struct CodecJson<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr std::string_view esperado = sizeof(T) == 4 ? "f32" : "f64";
  static bool leer(LectorJson& l, T& d) {
    NumeroJson n;
    if (!l.leer_numero(n, esperado)) return false;
    switch (n.tipo) {
      case NumeroJson::Tipo::sin_signo: d = static_cast<T>(n.sin_signo); break;
      case NumeroJson::Tipo::con_signo: d = static_cast<T>(n.con_signo); break;
      case NumeroJson::Tipo::flotante: d = static_cast<T>(n.flotante); break;
    }
    return true;
  }
  static Resultado<void> leer(const json& v, T& d) {
    if (!v.is_number()) return Fallo{json_tipo_invalido(json_describir(v), esperado)};
    d = v.get<T>();
    return {};
  }
  static void escribir(EscritorJson& e, T v) { e.flotante(static_cast<double>(v)); }
};

template <>
struct CodecJson<json> {
  static bool leer(LectorJson& l, json& d) { return l.leer_valor(d); }
  static Resultado<void> leer(const json& v, json& d) {
    d = v;
    return {};
  }
  static void escribir(EscritorJson& e, const json& v) { e.valor(v); }
};

template <class T>
struct CodecJson<std::optional<T>> {
  static bool leer(LectorJson& l, std::optional<T>& d) {
    if (l.mirar() == 'n') {
      d.reset();
      return l.leer_nulo();
    }
    T nuevo = T();
    if (!CodecJson<T>::leer(l, nuevo)) return false;
    d = std::move(nuevo);
    return true;
  }
  static Resultado<void> leer(const json& v, std::optional<T>& d) {
    if (v.is_null()) {
      d.reset();
      return {};
    }
    T nuevo = T();
    if (auto r = CodecJson<T>::leer(v, nuevo); !r) return r;
    d = std::move(nuevo);
    return {};
  }
  static void escribir(EscritorJson& e, const std::optional<T>& v) {
    if (v) CodecJson<T>::escribir(e, *v);
    else e.nulo();
  }
};

template <class T>
struct CodecJson<std::vector<T>> {
  static bool leer(LectorJson& l, std::vector<T>& d) {
    if (l.mirar() != '[') return l.tipo_invalido("a sequence");
    if (!l.arreglo_abrir()) return false;
    // Long lists fill fixed blocks joined once at the end, instead of moving
    // every element at each growth of one vector.
    constexpr std::size_t kBloque = 4096;
    std::vector<T> nuevo;
    std::vector<std::vector<T>> llenos;
    for (;;) {
      bool hay = false;
      if (!l.arreglo_siguiente(hay)) return false;
      if (!hay) break;
      if (nuevo.size() == kBloque) {
        llenos.push_back(std::move(nuevo));
        nuevo = std::vector<T>();
        nuevo.reserve(kBloque);
      }
      nuevo.emplace_back();
      if (!CodecJson<T>::leer(l, nuevo.back())) return false;
    }
    if (!llenos.empty()) {
      std::vector<T> todo;
      todo.reserve(llenos.size() * kBloque + nuevo.size());
      for (auto& bloque : llenos) std::move(bloque.begin(), bloque.end(), std::back_inserter(todo));
      std::move(nuevo.begin(), nuevo.end(), std::back_inserter(todo));
      nuevo = std::move(todo);
    }
    d = std::move(nuevo);
    return true;
  }
  static Resultado<void> leer(const json& v, std::vector<T>& d) {
    if (!v.is_array()) return Fallo{json_tipo_invalido(json_describir(v), "a sequence")};
    std::vector<T> nuevo;
    nuevo.reserve(v.size());
    for (const json& elemento : v) {
      nuevo.emplace_back();
      if (auto r = CodecJson<T>::leer(elemento, nuevo.back()); !r) return r;
    }
    d = std::move(nuevo);
    return {};
  }
  static void escribir(EscritorJson& e, const std::vector<T>& v) {
    e.arreglo_abrir();
    for (const T& x : v) CodecJson<T>::escribir(e, x);
    e.arreglo_cerrar();
  }
};

namespace detalle {

// Maps keyed by text: a key repeated in the text keeps its last value.
template <class Mapa>
struct CodecMapa {
  using V = typename Mapa::mapped_type;
  static bool leer(LectorJson& l, Mapa& d) {
    if (l.mirar() != '{') return l.tipo_invalido("a map");
    if (!l.objeto_abrir()) return false;
    Mapa nuevo;
    for (;;) {
      bool hay = false;
      std::string_view clave;
      if (!l.objeto_siguiente(hay, clave)) return false;
      if (!hay) break;
      V& destino = nuevo[std::string(clave)];
      destino = V{};
      if (!CodecJson<V>::leer(l, destino)) return false;
    }
    d = std::move(nuevo);
    return true;
  }
  static Resultado<void> leer(const json& v, Mapa& d) {
    if (!v.is_object()) return Fallo{json_tipo_invalido(json_describir(v), "a map")};
    Mapa nuevo;
    for (const auto& [clave, miembro] : v.items()) {
      if (auto r = CodecJson<V>::leer(miembro, nuevo[clave]); !r) return r;
    }
    d = std::move(nuevo);
    return {};
  }
  static void escribir(EscritorJson& e, const Mapa& v) {
    e.objeto_abrir();
    for (const auto& [clave, miembro] : v) {
      e.clave(clave);
      CodecJson<V>::escribir(e, miembro);
    }
    e.objeto_cerrar();
  }
};

}  // namespace detalle

template <class V>
struct CodecJson<std::map<std::string, V>> : detalle::CodecMapa<std::map<std::string, V>> {};
template <class V>
struct CodecJson<std::unordered_map<std::string, V>>
    : detalle::CodecMapa<std::unordered_map<std::string, V>> {};

// ---- record declarations ----

template <class C, class M, class Codec = CodecJson<M>>
struct CampoJson {
  using Registro = C;
  using Miembro = M;
  using CodecMiembro = Codec;

  std::string_view nombre;
  M C::*miembro;
  std::string_view otro_nombre = {};
  bool obligatorio = false;

  // A second key that reads the same field (never written).
  constexpr CampoJson alias(std::string_view clave) const {
    CampoJson c = *this;
    c.otro_nombre = clave;
    return c;
  }
  // No default: a missing key refuses the record.
  constexpr CampoJson requerido() const {
    CampoJson c = *this;
    c.obligatorio = true;
    return c;
  }
};

template <class C, class M>
constexpr CampoJson<C, M> campo(std::string_view nombre, M C::*miembro) {
  return {nombre, miembro};
}

template <class Codec, class C, class M>
constexpr CampoJson<C, M, Codec> campo_con(std::string_view nombre, M C::*miembro) {
  return {nombre, miembro};
}

template <class C, class... Campos>
class DescripcionJson {
 public:
  static constexpr std::size_t N = sizeof...(Campos);
  static_assert(N > 0, "un registro necesita al menos un campo");

  DescripcionJson(std::string_view nombre, Campos... campos)
      : campos_(campos...),
        esperado_("struct " + std::string(nombre)),
        esperado_largo_(esperado_ + " with " + std::to_string(N) + " elements") {
    std::size_t i = 0;
    ((nombres_[i] = campos.nombre, alias_[i] = campos.otro_nombre, requeridos_[i] = campos.obligatorio, ++i),
     ...);
  }

  const std::string& esperado() const { return esperado_; }

  bool leer(LectorJson& l, C& destino) const {
    const int c = l.mirar();
    if (c == '{') return leer_objeto(l, destino);
    if (c == '[') return leer_arreglo(l, destino);
    return l.tipo_invalido(esperado_);
  }

  Resultado<void> leer(const json& v, C& destino) const {
    if (v.is_object()) return leer_objeto(v, destino);
    if (v.is_array()) return leer_arreglo(v, destino);
    return Fallo{json_tipo_invalido(json_describir(v), esperado_)};
  }

  void escribir(EscritorJson& e, const C& v) const {
    e.objeto_abrir();
    std::apply(
        [&](const auto&... campo) {
          ((e.clave(campo.nombre),
            std::decay_t<decltype(campo)>::CodecMiembro::escribir(e, v.*(campo.miembro))),
           ...);
        },
        campos_);
    e.objeto_cerrar();
  }

 private:
  // Index of the field named by `clave`; `sugerido` is tried first, since
  // members usually come in declared order.
  int buscar(std::string_view clave, std::size_t sugerido) const {
    if (sugerido < N && nombres_[sugerido] == clave) return static_cast<int>(sugerido);
    for (std::size_t i = 0; i < N; ++i)
      if (nombres_[i] == clave || (!alias_[i].empty() && alias_[i] == clave)) return static_cast<int>(i);
    return -1;
  }

  template <std::size_t... I>
  bool leer_campo(std::size_t i, LectorJson& l, C& d, std::index_sequence<I...>) const {
    bool ok = false;
    (void)((i == I ? (ok = leer_uno<I>(l, d), true) : false) || ...);
    return ok;
  }
  template <std::size_t I>
  bool leer_uno(LectorJson& l, C& d) const {
    const auto& c = std::get<I>(campos_);
    return std::decay_t<decltype(c)>::CodecMiembro::leer(l, d.*(c.miembro));
  }
  // Field i's codec; the answer is returned straight, never moved through a temporary.
  template <std::size_t I = 0>
  Resultado<void> leer_campo(std::size_t i, const json& v, C& d) const {
    if constexpr (I + 1 < N) {
      if (i != I) return leer_campo<I + 1>(i, v, d);
    }
    const auto& c = std::get<I>(campos_);
    return std::decay_t<decltype(c)>::CodecMiembro::leer(v, d.*(c.miembro));
  }

  // First required field not in `vistos`, or N.
  std::size_t falta_requerido(const std::bitset<N>& vistos) const {
    for (std::size_t i = 0; i < N; ++i)
      if (requeridos_[i] && !vistos[i]) return i;
    return N;
  }
  bool requerido_desde(std::size_t desde) const {
    for (std::size_t i = desde; i < N; ++i)
      if (requeridos_[i]) return true;
    return false;
  }
  std::string duplicado(std::size_t i) const { return "duplicate field `" + std::string(nombres_[i]) + "`"; }
  std::string faltante(std::size_t i) const { return "missing field `" + std::string(nombres_[i]) + "`"; }

  bool leer_objeto(LectorJson& l, C& destino) const {
    if (!l.objeto_abrir()) return false;
    std::bitset<N> vistos;
    std::size_t sugerido = 0;
    for (;;) {
      bool hay = false;
      std::string_view clave;
      if (!l.objeto_siguiente(hay, clave)) return false;
      if (!hay) break;
      const int i = buscar(clave, sugerido);
      if (i < 0) {
        if (!l.saltar()) return false;
        continue;
      }
      const auto k = static_cast<std::size_t>(i);
      if (vistos[k]) return l.fallar(duplicado(k));
      vistos[k] = true;
      sugerido = k + 1;
      if (!leer_campo(k, l, destino, std::make_index_sequence<N>{})) return false;
    }
    const std::size_t falta = falta_requerido(vistos);
    if (falta < N) return l.fallar(faltante(falta));
    return true;
  }

  bool leer_arreglo(LectorJson& l, C& destino) const {
    if (!l.arreglo_abrir()) return false;
    for (std::size_t i = 0;; ++i) {
      bool hay = false;
      if (!l.arreglo_siguiente(hay)) return false;
      if (!hay) {
        if (requerido_desde(i)) return l.fallar(json_largo_invalido(i, esperado_largo_));
        return true;
      }
      if (i == N) return l.fallar_aqui("trailing characters");
      if (!leer_campo(i, l, destino, std::make_index_sequence<N>{})) return false;
    }
  }

  Resultado<void> leer_objeto(const json& v, C& destino) const {
    std::bitset<N> vistos;
    std::size_t sugerido = 0;
    for (const auto& [clave, miembro] : v.items()) {
      const int i = buscar(clave, sugerido);
      if (i < 0) continue;
      const auto k = static_cast<std::size_t>(i);
      if (vistos[k]) return Fallo{duplicado(k)};
      vistos[k] = true;
      sugerido = k + 1;
      if (auto r = leer_campo(k, miembro, destino); !r) return r;
    }
    const std::size_t falta = falta_requerido(vistos);
    if (falta < N) return Fallo{faltante(falta)};
    return {};
  }

  Resultado<void> leer_arreglo(const json& v, C& destino) const {
    const std::size_t largo = v.size();
    const std::size_t dados = largo < N ? largo : N;
    for (std::size_t i = 0; i < dados; ++i)
      if (auto r = leer_campo(i, v[i], destino); !r) return r;
    if (requerido_desde(dados)) return Fallo{json_largo_invalido(largo, esperado_largo_)};
    if (largo > N) return Fallo{json_largo_invalido(largo, "fewer elements in array")};
    return {};
  }

  std::tuple<Campos...> campos_;
  std::string esperado_;
  std::string esperado_largo_;
  std::array<std::string_view, N> nombres_{};
  std::array<std::string_view, N> alias_{};
  std::array<bool, N> requeridos_{};
};

template <class C, class... Campos>
DescripcionJson<C, Campos...> registro_json(std::string_view nombre, Campos... campos) {
  static_assert((std::is_same_v<typename Campos::Registro, C> && ...), "campo de otro registro");
  return DescripcionJson<C, Campos...>(nombre, campos...);
}

// The description of a declared record, built once.
template <RegistroJson T>
const auto& descripcion_de() {
  static const auto descripcion = descripcion_json(std::type_identity<T>{});
  return descripcion;
}

template <RegistroJson T>
struct CodecJson<T> {
  // Each read starts from a fresh record, so absent fields take the record's own defaults.
  static bool leer(LectorJson& l, T& d) {
    T nuevo = T();
    if (!descripcion_de<T>().leer(l, nuevo)) return false;
    d = std::move(nuevo);
    return true;
  }
  static Resultado<void> leer(const json& v, T& d) {
    T nuevo = T();
    if (auto r = descripcion_de<T>().leer(v, nuevo); !r) return r;
    d = std::move(nuevo);
    return {};
  }
  static void escribir(EscritorJson& e, const T& v) { descripcion_de<T>().escribir(e, v); }
};

// ---- entry points ----

// Reads one value of type T at the reader's cursor (for hand-written readers).
template <class T>
bool json_leer_en(LectorJson& lector, T& destino) {
  return CodecJson<T>::leer(lector, destino);
}

// The whole text must be exactly one T.
template <class T>
Resultado<T> json_leer(std::string_view texto) {
  LectorJson lector(texto);
  T valor = T();
  if (!CodecJson<T>::leer(lector, valor) || !lector.terminar()) return Fallo{lector.error()};
  return valor;
}

// From a value the shell or another reader has already parsed.
template <class T>
Resultado<T> json_leer_valor(const json& v) {
  T valor = T();
  if (auto r = CodecJson<T>::leer(v, valor); !r) return r.fallo();
  return valor;
}

template <class T>
void json_escribir_en(EscritorJson& escritor, const T& valor) {
  CodecJson<T>::escribir(escritor, valor);
}

template <class T>
std::string json_escribir(const T& valor, FormaJson forma = FormaJson::compacta) {
  EscritorJson escritor(forma);
  CodecJson<T>::escribir(escritor, valor);
  return escritor.tomar();
}

// As a nlohmann value (note: its objects hold keys in byte order, not declared order).
template <class T>
json json_a_valor(const T& valor) {
  return *json_analizar(json_escribir(valor));
}

}  // namespace rk::comun
