#pragma once
// Where requests to outside services (covers, updates) really go. The shipped program has
// none: every request connects to the host of its address and trusts the system's CAs. Tests
// and the test variant of the program hand their own through constructors, never through a
// setting or the environment: a route from each service host to a loopback fake (libcurl's
// CONNECT_TO, "host:443:127.0.0.1:port") and the fakes' CA. Addresses keep the services' real
// host names, so host rules, SNI and the certificate check run on those names.
//
//   comun::PeticionHttp p;
//   p.url = "https://musicbrainz.org/ws/2/...";
//   opciones.desvios.aplicar(p);

#include <string>
#include <vector>

#include "comun/http_cliente.h"

namespace rk::comun {

struct DesviosRed {
  std::string ca_archivo;               // the fakes' CA (PEM); empty: the system's
  std::vector<std::string> conectar_a;  // CONNECT_TO entries, first match wins

  bool vacio() const { return ca_archivo.empty() && conectar_a.empty(); }
  void aplicar(PeticionHttp& p) const {
    if (!ca_archivo.empty()) p.ca_archivo = ca_archivo;
    p.conectar_a = conectar_a;
  }
};

}  // namespace rk::comun
