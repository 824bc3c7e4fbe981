/*
 * Answers the web view's requests for the embedded interface from compressed assets. Registration
 * hands al_pedir the context; each request then has its host checked, its path looked up and its
 * asset decompressed before WebKit gets the bytes and their MIME type. A failure at any of these
 * steps finishes the request with an error, so it is not left pending.
 */
#include "shell/esquema.h"

#include <string>

#include "shell/recursos.h"

namespace rk::shell {
namespace {

void responder_error(WebKitURISchemeRequest* pedido, const char* texto) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, texto);
  webkit_uri_scheme_request_finish_error(pedido, error);
  g_error_free(error);
}

void al_pedir(WebKitURISchemeRequest* pedido, gpointer datos) {
  const auto* ctx = static_cast<const ContextoGenerado*>(datos);
  g_autoptr(GUri) uri = g_uri_parse(webkit_uri_scheme_request_get_uri(pedido), G_URI_FLAGS_NONE, nullptr);
  const char* host = uri ? g_uri_get_host(uri) : nullptr;
  // An address that does not parse leaves `uri` null and is answered like a foreign host.
  if (!host || ctx->origen_host != host) {
    responder_error(pedido, "No encontrado");
    return;
  }
  const Recurso* r = recurso_buscar(ctx->recursos, g_uri_get_path(uri));
  if (!r) {
    responder_error(pedido, "No encontrado");
    return;
  }
  auto datos_planos = recurso_descomprimir(*r);
  if (!datos_planos) {
    responder_error(pedido, "Recurso dañado");
    return;
  }
  // The GBytes uses this string's buffer without copying it, so the string lives on the heap and
  // is deleted with the last reference to the bytes, which may be after this function returns.
  auto* copia = new std::string(std::move(*datos_planos));
  GBytes* bytes = g_bytes_new_with_free_func(copia->data(), copia->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, copia);
  GInputStream* flujo = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(flujo, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(resp, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(resp, r->mime);
  webkit_uri_scheme_request_finish_with_response(pedido, resp);
  g_object_unref(resp);
  g_object_unref(flujo);
  g_bytes_unref(bytes);
}

}  // namespace

void esquema_registrar(WebKitWebContext* web, const ContextoGenerado& ctx) {
  // The context is handed over by address, so it must outlive the requests of this web context.
  webkit_web_context_register_uri_scheme(web, ctx.esquema.c_str(), al_pedir,
                                         const_cast<ContextoGenerado*>(&ctx), nullptr);
  WebKitSecurityManager* seg = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(seg, ctx.esquema.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(seg, ctx.esquema.c_str());
}

}  // namespace rk::shell
