// The relay's threads: a request never waits behind another while a thread is free or may be
// made, finished threads are reused and idle ones end with the pool; the queue is bounded
// and has a deadline, and a page that stopped reading gives its thread to a waiting request.
#include "stream/relevo_hilos.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "cliente_crudo.h"
#include "support/compuerta.h"
#include "support/hilos_proceso.h"

namespace rk::stream {
namespace {

using namespace std::chrono_literals;

int hilos_de_relevo() { return pruebas::hilos_llamados("medios-relevo"); }

bool esperar(const std::function<bool()>& c, std::chrono::milliseconds limite = 5s) {
  auto fin = std::chrono::steady_clock::now() + limite;
  while (!c()) {
    if (std::chrono::steady_clock::now() > fin) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A connection for the pool; the test keeps the page's end.
struct Par {
  comun::Descriptor relevo, pagina;
};
Par par() {
  int fds[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  return {comun::Descriptor(fds[0]), comun::Descriptor(fds[1])};
}

using pruebas::Compuerta;

TEST(HilosRelevo, ReusaLosLibresYNuncaPoneUnaPeticionDetrasDeOtra) {
  std::mutex m;
  std::set<std::thread::id> vistos;
  std::vector<comun::Descriptor> paginas;
  {
    OpcionesHilosRelevo o;
    o.max_hilos = 3;
    HilosRelevo hilos(o);
    for (int i = 0; i < 5; ++i) {
      std::atomic<bool> hecho{false};
      Par p = par();
      paginas.push_back(std::move(p.pagina));
      hilos.lanzar(std::move(p.relevo), [&](Conexion&) {
        std::lock_guard l(m);
        vistos.insert(std::this_thread::get_id());
        hecho = true;
      });
      ASSERT_TRUE(esperar([&] { return hecho.load(); }));
      std::this_thread::sleep_for(5ms);  // back to waiting
    }
    EXPECT_EQ(vistos.size(), 1u) << "one after the other: the same thread";

    // Three that stream for long all run at once; a fourth waits for a free thread.
    Compuerta compuerta;
    std::atomic<int> corriendo{0}, cuarto{0};
    for (int i = 0; i < 3; ++i) {
      Par p = par();
      paginas.push_back(std::move(p.pagina));
      hilos.lanzar(std::move(p.relevo), [&](Conexion&) {
        ++corriendo;
        compuerta.esperar();
      });
    }
    EXPECT_TRUE(esperar([&] { return corriendo.load() == 3; }));
    Par p = par();
    paginas.push_back(std::move(p.pagina));
    hilos.lanzar(std::move(p.relevo), [&](Conexion&) { ++cuarto; });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(cuarto.load(), 0) << "at most three at once";
    compuerta.abrir();
    EXPECT_TRUE(esperar([&] { return cuarto.load() == 1; }));
    EXPECT_LE(hilos_de_relevo(), 3);
  }
  EXPECT_TRUE(esperar([] { return hilos_de_relevo() == 0; })) << "idle threads end with the pool";
}

TEST(HilosRelevo, UnHiloOciosoTerminaTrasSuEspera) {
  OpcionesHilosRelevo o;
  o.max_hilos = 2;
  o.espera_ociosa = 100ms;
  HilosRelevo hilos(o);
  std::atomic<bool> hecho{false};
  Par a = par();
  hilos.lanzar(std::move(a.relevo), [&](Conexion&) { hecho = true; });
  ASSERT_TRUE(esperar([&] { return hecho.load(); }));
  EXPECT_TRUE(esperar([] { return hilos_de_relevo() == 0; }, 3s));
  hecho = false;
  Par b = par();
  hilos.lanzar(std::move(b.relevo), [&](Conexion&) { hecho = true; });
  EXPECT_TRUE(esperar([&] { return hecho.load(); })) << "a new thread after the old one left";
}

// One thread, busy on the account server (not on its page, so it is never cut): a full
// queue turns its oldest request away for the newest, and a request that waited past its
// deadline is turned away too; neither ever runs.
TEST(HilosRelevo, ColaAcotadaYConPlazo) {
  OpcionesHilosRelevo o;
  o.max_hilos = 1;
  o.max_cola = 2;
  o.espera_cola = 2s;
  o.atasco = 50ms;
  HilosRelevo hilos(o);
  Compuerta servidor;
  Par ocupado = par();
  std::atomic<bool> corre{false};
  hilos.lanzar(std::move(ocupado.relevo), [&](Conexion& c) {
    corre = true;
    servidor.esperar();
    (void)c.escribir("listo");
  });
  ASSERT_TRUE(esperar([&] { return corre.load(); }));

  std::atomic<int> corrieron{0};
  std::vector<comun::Descriptor> paginas;
  for (int i = 0; i < 3; ++i) {
    Par p = par();
    paginas.push_back(std::move(p.pagina));
    hilos.lanzar(std::move(p.relevo), [&](Conexion&) { ++corrieron; });
  }
  const std::string ocupado_texto =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
      "Access-Control-Allow-Origin: *\r\nContent-Length: 25\r\nConnection: close\r\n\r\n"
      "Servicio de audio ocupado";
  // The oldest waiting one at once, for the third.
  auto primera = prueba::leer_hasta_cierre(paginas[0].fd(), 10s);
  EXPECT_TRUE(primera.cerrada);
  EXPECT_EQ(primera.datos, ocupado_texto);
  EXPECT_FALSE(prueba::llega_algo(paginas[1].fd(), 100ms)) << "still waiting";
  // The other two at their deadline.
  for (int i : {1, 2}) {
    auto l = prueba::leer_hasta_cierre(paginas[i].fd(), 30s);
    EXPECT_TRUE(l.cerrada);
    EXPECT_EQ(l.datos, ocupado_texto);
  }
  servidor.abrir();
  auto l = prueba::leer_hasta_cierre(ocupado.pagina.fd(), 30s);
  EXPECT_EQ(l.datos, "listo") << "a relay waiting on the server is not cut";
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(corrieron.load(), 0);
}

// Every thread is held by a page that reads nothing: a new request gets the thread of the
// one held longest, at once rather than when that page's own limit runs out.
TEST(HilosRelevo, UnaPaginaQueNoLeeCedeSuHiloAQuienEspera) {
  OpcionesHilosRelevo o;
  o.max_hilos = 2;
  o.atasco = 200ms;
  o.envio.espera = 10min;  // the page's own limit would free the thread only then
  HilosRelevo hilos(o);
  std::vector<Par> mudas(2);
  std::vector<std::promise<comun::Resultado<void>>> fines(2);
  std::vector<std::future<comun::Resultado<void>>> hechos;
  for (int i = 0; i < 2; ++i) {
    mudas[i] = par();
    hechos.push_back(fines[i].get_future());
    hilos.lanzar(std::move(mudas[i].relevo), [&fines, i](Conexion& c) {
      fines[i].set_value(c.escribir(std::string(16 << 20, 'x')));
    });
  }
  std::this_thread::sleep_for(300ms);  // both stuck
  Par jugador = par();
  hilos.lanzar(std::move(jugador.relevo), [](Conexion& c) { (void)c.escribir("canción"); });
  auto l = prueba::leer_hasta_cierre(jugador.pagina.fd(), 60s);
  EXPECT_EQ(l.datos, "canción");
  // Exactly one was cut: its write failed; the other still waits on its page.
  int cortadas = 0;
  for (auto& h : hechos) cortadas += h.wait_for(1s) == std::future_status::ready;
  EXPECT_EQ(cortadas, 1);
  for (auto& m : mudas) m.pagina.cerrar();  // the other one's write fails now
  for (auto& h : hechos) EXPECT_FALSE(h.get());
}

// Relays use what the server gave them, so none may outlive the pool: closing it turns the
// waiting request away (it never runs), cuts a relay stuck on a page that reads nothing and
// one waiting on the account server, and returns only once their threads have ended.
TEST(HilosRelevo, CerrarCortaLosRelevosYEsperaASusHilos) {
  OpcionesHilosRelevo o;
  o.max_hilos = 2;
  o.envio.espera = 10min;
  o.atasco = 10min;  // no waiting request takes a thread from them
  auto hilos = std::make_unique<HilosRelevo>(o);
  Par muda = par(), servidor = par(), espera = par();
  std::atomic<bool> escribio{true}, termino_muda{false}, termino_servidor{false}, corrio{false};
  std::atomic<int> empezados{0};
  hilos->lanzar(std::move(muda.relevo), [&](Conexion& c) {
    ++empezados;
    escribio = c.escribir(std::string(16 << 20, 'x')).ok();
    termino_muda = true;
  });
  hilos->lanzar(std::move(servidor.relevo), [&](Conexion& c) {
    ++empezados;
    while (!c.cortada()) std::this_thread::sleep_for(10ms);  // as the account server's wait asks
    termino_servidor = true;
  });
  // Both relays taken by their threads: a thread that has started but not yet taken its
  // request would take the newest one, the request meant to wait.
  ASSERT_TRUE(esperar([&] { return empezados.load() == 2; }));
  ASSERT_EQ(hilos_de_relevo(), 2);
  hilos->lanzar(std::move(espera.relevo), [&](Conexion&) { corrio = true; });
  std::this_thread::sleep_for(100ms);

  auto cierre = std::async(std::launch::async, [&] { hilos.reset(); });
  ASSERT_EQ(cierre.wait_for(30s), std::future_status::ready) << "closing waited on a page";
  EXPECT_TRUE(termino_muda.load() && termino_servidor.load()) << "a relay outlived the pool";
  EXPECT_FALSE(escribio.load());
  EXPECT_TRUE(esperar([] { return hilos_de_relevo() == 0; }));
  EXPECT_FALSE(corrio.load());
  auto l = prueba::leer_hasta_cierre(espera.pagina.fd(), 10s);
  EXPECT_TRUE(l.cerrada);
  EXPECT_NE(l.datos.find("503 Service Unavailable"), std::string::npos) << l.datos;
}

}  // namespace
}  // namespace rk::stream
