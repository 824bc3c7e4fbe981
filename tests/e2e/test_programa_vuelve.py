"""The jukebox always comes back. On the bar's account, with a coin that the server has counted
but not yet answered (so the window still keeps it in monedas.json), the page's web process is
killed (kill -9) and the web process that takes its place is killed again as it appears, within
0.1 s: the web engine then ends the window's whole process (it cannot read the new process's
id). The program's parent starts it again by itself and the log says why: the jukebox is back
and answers the real keys, the coin counts once (sent again with its request id, which the
server knows), the settings are as before, and the first screen says that the jukebox closed by
a fault and opened again by itself.

And a reload that never commits (the web process that takes the lost one's place hangs as it
starts) counts as failed once its limit has passed: the waiting screen counts down to the next
reload, the window ends the hung process and loads the page again, and the page is back.

The program runs as a desktop starts it, with WebKit's inspector server on, and WebDriver
sessions attach to it: a session ends with the process it drove."""
import json
import os
import signal
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

ESTADO = arnes.guion_rockola(
    "return {aviso: texto('.kv-aviso'), primerAviso: texto('.kv-aviso-archivos-apartados')};")
CAIDA = "rukcantarel: el programa terminó por la señal SIGTRAP"
VUELTA = "La rockola se cerró por un fallo y se volvió a abrir sola"
ATASCADA = "rukcantarel: la página de la ventana main no empezó a mostrarse en 30 s; se termina su proceso web"


def matar_colgados(pids):
    """A web process left stopped (the test failed before the window ended it) answers nothing,
    not even the end of its program: kill -9."""
    for pid in pids:
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().startswith("WebKitWebProces"):
                    os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


class LaRockolaVuelve(arnes.PruebaMonedero):
    """Coin acceptor 1 on C."""

    pantalla = pantalla

    def setUp(self):
        super().setUp()
        self.ajustes = arnes.ajustes_cuenta(self.falsa, volumen=0.35, teclado={"asignaciones": {"monedero1": "KeyC"}})
        self.hogar.ajustes_escribir(self.ajustes)
        self.arrancar()

    def esperar(self, condicion, que, limite=60):
        return super().esperar(condicion, que, ESTADO, limite)

    def usable(self, que):
        """The real arrow keys move the jukebox's selection."""
        antes = self.esperar(lambda e: e["filas"] >= 4, que)
        pantalla.x("xdotool", "key", "Down")
        self.esperar(lambda e: e["seleccion"] != antes["seleccion"], f"{que}: la flecha mueve la selección", 10)

    def envios(self):
        """What a failure says of the coin's sends: each one's id and the fake's answer (None while
        held), and the program's lines about its coins."""
        enviadas = [(json.loads(r["cuerpo"])["solicitud"], r["estado"])
                    for r in self.falsa.registro("/api/cantarel/entrada") if r["metodo"] == "POST"]
        lineas = [x for x in self.programa.log().splitlines() if "moneda" in x]
        return f"envíos (solicitud, respuesta): {enviadas}; registro: {lineas}"

    def test_el_proceso_de_la_ventana_muere_y_la_rockola_vuelve_sola(self):
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", 90)
        # The server counts the coin at once and answers every send much later: the window keeps
        # it until its process dies, however long the tries below take (it gives a send up after
        # its own limit and sends it again, or a page that came back sends it again).
        self.falsa.regla(ruta="/api/cantarel/entrada", aplicar_y_tardar_ms=60000, veces=0)
        pantalla.x("xdotool", "key", "c")
        [solicitud] = self.en_disco(1)
        arnes.esperar(lambda: self.falsa.cuenta()["creditos"] == 104 or None, 20, 0.1, "la moneda en el servidor")

        # It has taken the window's process every time it was tried; a try that misses the
        # moment sees the page come back, and is made again.
        for _ in range(3):
            self.programa.matar_paginas_al_nacer()
            try:
                arnes.esperar(lambda: CAIDA in self.programa.log(), 10, 0.1, "el fin del proceso de la ventana")
                break
            except AssertionError:
                self.esperar(lambda e: e["filas"] >= 4, "la página de vuelta tras un intento fallido", 90)
        else:
            self.fail("el proceso web nunca murió a tiempo para llevarse el de la ventana")
        self.falsa.control("DELETE", "/reglas")
        antes = len(self.entradas())
        self.assertRegex(self.programa.log(), CAIDA + r" \(.*; 1 vez en 10 min\); se vuelve a abrir en 0 s")

        # Back by itself: the first screen says so, and the coin counts once. The balance shows
        # the server's 104 before the page sends the coin again: the coin is settled once it
        # leaves the list, which takes the server's answer to a send after the restart.
        e = self.esperar(lambda e: e["primerAviso"] and e["saldo"] == "104 créditos", "la rockola de vuelta", 90)
        self.assertIn(VUELTA, e["primerAviso"])
        self.assertIn("Las monedas guardadas, los pedidos pagados y los ajustes siguen como estaban", e["primerAviso"])
        try:
            self.en_disco(0)
        except AssertionError as fallo:
            raise AssertionError(f"{fallo}; {self.envios()}") from None
        solicitudes = [x["solicitud"] for x in self.entradas()]
        self.assertEqual(set(solicitudes), {solicitud}, self.envios())
        self.assertGreater(len(solicitudes), antes, f"no se mandó otra vez tras la vuelta; {self.envios()}")
        self.assertEqual(self.falsa.cuenta()["creditos"], 104)
        self.assertTrue(os.path.exists(self.lista))
        # The settings are those it had.
        guardados = self.hogar.ajustes_leer()
        self.assertEqual({k: guardados[k] for k in ("servidor", "token", "volumen")},
                         {k: self.ajustes[k] for k in ("servidor", "token", "volumen")})
        self.assertEqual(guardados["teclado"]["asignaciones"]["monedero1"], "KeyC")

        # The accept key closes the notice; the jukebox answers the keys and takes another coin.
        pantalla.x("xdotool", "key", "Return")
        self.esperar(lambda e: e["primerAviso"] is None, "el aviso cerrado con aceptar", 10)
        self.usable("la rockola de vuelta")
        pantalla.x("xdotool", "key", "c")
        self.esperar(lambda e: e["saldo"] == "108 créditos", "otra moneda contada")
        self.assertEqual(self.falsa.cuenta()["creditos"], 108)

    def test_una_recarga_que_no_se_confirma_cuenta_como_fallida_y_la_pagina_vuelve(self):
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", 90)
        colgados = self.programa.matar_paginas_al_nacer(signal.SIGSTOP)
        self.addCleanup(matar_colgados, colgados)
        arnes.esperar(lambda: ATASCADA in self.programa.log(), 60, 0.1, "la recarga que no se confirma")
        # The screen counts down to the next reload.
        captura = arnes.ventana_captura(pantalla, "recarga-colgada.png", pausa=0.3)
        self.assertRegex(self.programa.log(), r"se vuelve a cargar en 5 s")
        self.assertRegex(arnes.texto_ocr(captura), r"Vuelve en [1-5] ?s\b")

        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la página de vuelta", 90)
        self.assertIn("rukcantarel: la ventana main quita su pantalla de espera", self.programa.log())
        self.usable("la página de vuelta")


if __name__ == "__main__":
    unittest.main()
