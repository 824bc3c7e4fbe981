#pragma once
#include <functional>
#include <memory>
#include <variant>

#include "stream/conexion.h"
#include "stream/conexion_medios.h"

namespace rk::stream {

// The part of a "/_ondal/" reply that needs a thread: it writes one whole reply (or none)
// on the page's connection, which the server closes afterwards. It may wait on the account
// server; its writes wait on the page only as LimiteEnvio allows. An exception ends that
// request only.
using TrabajoRelevo = std::function<void(Conexion& conexion)>;

// What the relay makes of one request: a reply that the event loop sends itself, without
// blocking, like a local file's (a refusal, an unknown id, a cached track), or work for a
// relay thread.
using PlanRelevo = std::variant<EnvioDirecto, TrabajoRelevo>;

// Handler of the "/_ondal/{id}" route. It runs on the server's event loop once the request
// head is read (token checked), so it must never wait on the network; quick file-system
// work is fine. The id is the text after "_ondal/" exactly as received, the method "GET" or
// "HEAD", the range the Range value lower-cased and trimmed.
//
// Relay threads are few (OpcionesServidorMedios::max_relevos): a request waits for one in a
// bounded queue for at most LimitesConexion::espera_cola, and a running relay whose page has
// kept it waiting gives way to a waiting request (see HilosRelevo).
using ManejadorRelevo = std::function<PlanRelevo(const EnvioRelevo& peticion)>;

// Replaces the process-wide handler; safe while connections are being served (a request in
// progress keeps the work it was given).
void relevo_fijar(ManejadorRelevo manejador);

// The process-wide handler; until one is set, every id is answered 404 "Audio no disponible".
std::shared_ptr<const ManejadorRelevo> relevo_actual();

// That default answer.
PlanRelevo relevo_no_disponible(const EnvioRelevo& peticion);

}  // namespace rk::stream
