"""Coins go in turn. The account server keeps failing one coin (a 500 for its request id alone, or
its request held unanswered) while it answers every other normally: the coins behind it and those
pressed later on the real X keyboard count once each, the bad one stays kept in monedas.json and
is sent again behind the others, a restart does not hold the rest behind it, the operator reads
in the settings screen that the server does not confirm it and why, and once the server answers
it, it counts once. And a server that answers a coin with a 307 or 308 to another origin (another
name of the same server, the same host and port over https, as a server that moved to https
does): nothing goes there, the coins stay kept and are told as kept, the operator reads that the
server sends the jukebox to another address, and each counts once when the server answers again.
The test variant shortens the first wait of an account to half a second."""
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

SIN_RESPUESTA = "Moneda guardada: el servidor aún no la confirma; se contará una vez cuando la confirme."
CONTADA = "Monedero 1: +4 créditos"
NOTA = """const n = document.querySelector('#vista-ajustes [data-nota-monedas]');
return {texto: n ? n.textContent : ''};"""
ENTRADA = "/api/cantarel/entrada"


class MonedasPorTurno(arnes.PruebaMonederoConEspera):
    """Coin acceptor 1 on C; the account's first wait after a coin got no verdict is short."""

    pantalla = pantalla

    def saldo(self, creditos, limite=60):
        """Waits until the server holds `creditos` for the bar."""
        arnes.esperar(lambda: self.falsa.cuenta()["creditos"] == creditos or None, limite, 0.2,
                      f"el saldo de {creditos} en el servidor")

    def mala(self, **regla):
        """A coin the server will keep failing as `regla` says, while it answers any other: it is
        held with a 503 for every coin until its id is known, then the rule for its id alone
        stays. Its request id."""
        todas = self.falsa.regla(ruta=ENTRADA, estado=503, veces=0)
        arnes.tecla_x(pantalla, "c")
        [mala] = self.en_disco(1)
        arnes.esperar(lambda: self.envios(mala) >= 1 or None, 20, 0.1, "la moneda mala mandada")
        self.falsa.regla(ruta=ENTRADA, solicitud=mala, veces=0, **regla)
        self.falsa.control("DELETE", f"/reglas?id={todas['id']}")
        return mala

    def sin_perdidas(self):
        """No notice ever said a coin did not count."""
        avisos = self.programa.leer("return window.__avisos || []")
        self.assertFalse([a for a in avisos if "no se registró" in a.lower() or "sin conexión" in a.lower()], avisos)

    def test_una_moneda_con_500_no_detiene_a_las_demas_ni_tras_un_reinicio(self):
        self.arrancar()
        mala = self.mala(estado=500, cuerpo='{"error":"Fallo interno."}')
        # Three coins behind it: each counts once, while it stays kept.
        self.monedas(3)
        self.saldo(112)
        ids = self.en_disco(1)
        self.assertEqual(ids, [mala])
        buenas = {e["solicitud"] for e in self.entradas()} - {mala}
        self.assertEqual(len(buenas), 3)
        self.assertTrue(all(self.envios(b) == 1 for b in buenas), self.entradas())
        self.esperar(lambda e: sum(a.startswith(CONTADA) for a in e["avisos"]) >= 3, "el aviso de cada moneda contada")
        self.assertIn(SIN_RESPUESTA, self.programa.leer("return window.__avisos"))
        # It goes on being sent, on the account's wait; another coin still counts at once.
        arnes.esperar(lambda: self.envios(mala) >= 3 or None, 30, 0.2, "la moneda mala mandada otra vez")
        self.monedas(1)
        self.saldo(116)
        self.sin_perdidas()

        # The operator reads that the server does not confirm it, and why.
        arnes.centro_abrir(self.programa.sesion())
        nota = self.esperar(lambda n: "sin confirmarse" in n["texto"], "la nota de la moneda mala", NOTA)["texto"]
        self.assertIn("1 moneda por contar", nota)
        self.assertIn("1 moneda sigue sin confirmarse tras varios envíos: la rockola la vuelve a mandar sola, "
                      "detrás de las demás", nota)
        self.assertIn("Último envío sin confirmar. Fallo interno.", nota)

        # A restart sends it first again; a coin after it still counts.
        self.programa.matar()
        self.arrancar(116)
        self.monedas(1)
        self.saldo(120)
        self.assertEqual(self.en_disco(1), [mala])

        # The server answers it at last: it counts once.
        self.falsa.control("DELETE", "/reglas")
        self.en_disco(0, 30)
        self.saldo(124)
        self.esperar(lambda e: e["saldo"] == "124 créditos", "124 créditos en la rockola")
        self.sin_perdidas()

    def test_una_moneda_sin_respuesta_no_detiene_a_las_demas(self):
        """Its request held unanswered (the program gives up on it after 15 s): the others wait
        one wait at most after that, not for it."""
        self.arrancar()
        mala = self.mala(retraso_ms=180000)
        self.monedas(3)
        self.saldo(112, 90)
        self.assertEqual(self.en_disco(1), [mala])
        self.assertEqual(len({e["solicitud"] for e in self.entradas()} - {mala}), 3)
        # The silent one goes on its own, one request at a time (after the first, which the 503
        # answered).
        tiempos = [r["t"] / 1000 for r in self.falsa.registro(ENTRADA)
                   if r["json"] and r["json"].get("solicitud") == mala][1:]
        self.assertTrue(all(b - a >= 15 for a, b in zip(tiempos, tiempos[1:])), tiempos)
        arnes.centro_abrir(self.programa.sesion())
        nota = self.esperar(lambda n: "Último envío" in n["texto"], "la nota de la moneda sin respuesta", NOTA)["texto"]
        self.assertIn("1 moneda por contar", nota)
        self.assertIn("Último envío sin confirmar. No se pudo conectar con el servidor: tiempo de espera agotado", nota)

        self.falsa.control("DELETE", "/reglas")
        self.en_disco(0, 60)
        self.saldo(116)
        self.sin_perdidas()

    def test_una_redireccion_a_otro_origen_guarda_la_moneda_y_cuenta_una_vez(self):
        self.arrancar()
        puerto = self.falsa.info["http"]
        casos = (("307 a otro nombre del servidor", {"redirigir": "otro", "estado": 307}, f"http://localhost:{puerto}"),
                 ("308 a https en el mismo puerto",
                  {"redirigir": f"https://127.0.0.1:{puerto}{ENTRADA}", "estado": 308}, f"https://127.0.0.1:{puerto}"))
        saldo = 100
        for n, (nombre, regla, destino) in enumerate(casos):
            with self.subTest(nombre):
                ultimo = n == len(casos) - 1
                vistos = len(self.programa.leer("return window.__avisos || []"))
                self.falsa.control("DELETE", "/registro")
                self.falsa.regla(ruta=ENTRADA, veces=0, **regla)
                self.monedas(2)
                ids = self.en_disco(2)
                self.esperar(lambda e: e["avisos"][vistos:].count(SIN_RESPUESTA) == 2, "el aviso de cada moneda guardada")
                arnes.esperar(lambda: all(self.envios(i) >= 2 for i in ids) or None, 60, 0.2,
                              "cada moneda mandada otra vez")
                # Nothing went to the other address: every request came to the server's own.
                self.assertEqual({r["anfitrion"] for r in self.falsa.registro()}, {"127.0.0.1"})
                self.assertEqual(self.en_disco(), ids)
                self.assertEqual(self.falsa.cuenta()["creditos"], saldo)
                if ultimo:
                    arnes.centro_abrir(self.programa.sesion())
                    nota = self.esperar(lambda t: "otra dirección" in t["texto"], "la nota de la redirección",
                                        NOTA)["texto"]
                    self.assertIn("2 monedas por contar", nota)
                    self.assertIn(f"Último envío sin confirmar. El servidor manda la rockola a otra dirección "
                                  f"({destino}): si el servidor se mudó ahí, corrige su dirección en Ajustes.", nota)
                # The server answers normally again: each counts once.
                self.falsa.control("DELETE", "/reglas")
                self.en_disco(0, 30)
                saldo += 8
                self.saldo(saldo)
                self.esperar(lambda e: e["saldo"] == f"{saldo} créditos", f"{saldo} créditos en la rockola")
                if ultimo:
                    self.esperar(lambda t: t["texto"] == "", "la nota vacía", NOTA)
        self.sin_perdidas()


if __name__ == "__main__":
    unittest.main()
