/*
 * Carries answers and progress messages from command code to the page, and moves work onto the UI
 * thread. Copies of a Respuesta share one flag that lets the first answer through; copies of a
 * Canal share the counter that numbers messages. Both call their senders on the caller's own
 * thread, so a sender must cope with that.
 */
#include "shell/comandos.h"

#include <glib.h>

#include <atomic>
#include <mutex>

namespace rk::shell {

struct Respuesta::Estado {
  std::atomic<bool> hecha{false};
  Enviar enviar;
  EnviarTexto enviar_texto;
};

Respuesta::Respuesta(Enviar enviar, EnviarTexto enviar_texto) : estado_(std::make_shared<Estado>()) {
  estado_->enviar = std::move(enviar);
  estado_->enviar_texto = std::move(enviar_texto);
}

void Respuesta::resolver_texto(std::string valor_json) const {
  // exchange sets the flag and returns its old value in one step, so of two threads answering
  // together just one sends. A default-built Respuesta has no state and ignores answers.
  if (!estado_ || estado_->hecha.exchange(true)) return;
  if (estado_->enviar_texto) {
    estado_->enviar_texto(std::move(valor_json));
  } else {
    // With exceptions turned off, ill-formed text yields a discarded value instead of throwing.
    estado_->enviar(true, nlohmann::json::parse(valor_json, nullptr, false));
  }
}

void Respuesta::resolver(nlohmann::json valor) const {
  if (!estado_ || estado_->hecha.exchange(true)) return;
  estado_->enviar(true, std::move(valor));
}

void Respuesta::rechazar(std::string error) const {
  if (!estado_ || estado_->hecha.exchange(true)) return;
  estado_->enviar(false, nlohmann::json(std::move(error)));
}

void Respuesta::rechazar_sin_veredicto(std::string error) const {
  if (!estado_ || estado_->hecha.exchange(true)) return;
  estado_->enviar(false, nlohmann::json{{"error", std::move(error)}, {"sinVeredicto", true}});
}

void Respuesta::rechazar_con_codigo(std::string error, std::string codigo, bool sin_veredicto) const {
  if (!estado_ || estado_->hecha.exchange(true)) return;
  nlohmann::json rechazo{{"error", std::move(error)}, {"codigo", std::move(codigo)}};
  if (sin_veredicto) rechazo["sinVeredicto"] = true;
  estado_->enviar(false, std::move(rechazo));
}

bool Respuesta::respondida() const { return estado_ && estado_->hecha.load(); }

struct Canal::Estado {
  std::mutex m;
  std::uint32_t id = 0;
  std::uint64_t siguiente = 0;
  Enviar enviar;
  Fin fin;
  // Runs on whichever thread drops the last copy. After three messages, indexes 0 to 2, the end
  // marker takes 3.
  ~Estado() {
    if (fin) fin(id, siguiente);
  }
};

Canal::Canal(std::uint32_t id, Enviar enviar, Fin fin) : id_(id), estado_(std::make_shared<Estado>()) {
  estado_->id = id;
  estado_->enviar = std::move(enviar);
  estado_->fin = std::move(fin);
}

void Canal::enviar(const nlohmann::json& mensaje) const {
  if (!estado_) return;
  std::uint64_t indice;
  {
    // Only the numbering is locked. The sender runs outside the lock, so message 2 may leave
    // before message 1, and the index restores the order.
    std::lock_guard<std::mutex> l(estado_->m);
    indice = estado_->siguiente++;
  }
  estado_->enviar(id_, indice, mensaje);
}

void en_hilo_ui(std::function<void()> fn) {
  // On the heap because the call may run after this function has returned; the destroy callback
  // frees it.
  auto* caja = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      caja, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

}  // namespace rk::shell
