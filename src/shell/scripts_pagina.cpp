/*
 * Builds the text run at the start of a page: two read-only window properties, then a fixed block
 * with the bridge call, the link handler and the replaced dialogs. The properties are defined
 * first because the bridge call sends `__rkClave` with each message. Where the `rk` message
 * handler is missing, the block returns before it changes anything.
 */
#include "shell/scripts_pagina.h"

#include <nlohmann/json.hpp>

namespace rk::shell {
namespace {

// A rejection whose text begins with {"ok": is a whole envelope, so llamar turns it back into an
// ordinary answer. The replaced confirm returns a promise, which page code has to await.
constexpr const char* kComun = R"JS(
(function () {
  var manejador = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.rk;
  if (!manejador) return;
  function llamar(cmd, args) {
    return manejador.postMessage({ cmd: cmd, args: args, clave: window.__rkClave }).catch(function (e) {
      if (e instanceof Error && e.message.indexOf('{"ok":') === 0) return e.message;
      throw e;
    }).then(function (r) {
      var s = typeof r === 'string' ? JSON.parse(r) : r;
      if (s && s.ok) return s.value;
      throw (s && s.error) || 'Respuesta inválida del programa.';
    });
  }
  // Outside links open in the desktop's browser, never inside the jukebox.
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var a = null;
    var camino = e.composedPath ? e.composedPath() : [];
    for (var i = 0; i < camino.length; i++) {
      if (camino[i] instanceof HTMLAnchorElement) { a = camino[i]; break; }
    }
    if (!a || !a.href) return;
    if (!(a.target === '_blank' || e.ctrlKey || e.shiftKey)) return;
    var url;
    try { url = new URL(a.href, location.href); } catch (err) { return; }
    if (['http:', 'https:', 'mailto:', 'tel:'].indexOf(url.protocol) < 0) return;
    e.preventDefault();
    llamar('plugin:opener|open_url', { url: url.href }).catch(function () {});
  });
  window.alert = function (texto) {
    llamar('plugin:dialog|message', { message: String(texto), title: null, buttons: 'Ok' }).catch(function () {});
  };
  window.confirm = function (texto) {
    return llamar('plugin:dialog|message', { message: String(texto), title: null, buttons: 'OkCancel' })
      .then(function (r) { return r === 'Ok'; });
  };
})();
)JS";

}  // namespace

std::string script_inicio_pagina(const std::string& etiqueta, const std::string& clave) {
  using nlohmann::json;
  // dump() quotes and escapes both strings, so a quote in a label can't end the literal early.
  std::string s = "Object.defineProperty(window,'__rkVentana',{value:" + json(etiqueta).dump() +
                  "});Object.defineProperty(window,'__rkClave',{value:" + json(clave).dump() + "});";
  return s + kComun;
}

}  // namespace rk::shell
