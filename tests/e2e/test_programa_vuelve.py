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

And a window that stops answering (its process stopped with SIGSTOP, as a deadlock leaves it)
while a paid song plays is ended by the parent once its silence passes the limit (shortened to
8 s in the test variant of the parent), with nothing of it left (its web processes end too), and
comes back as after a crash: the waiting screen from its first frame, then the same song where it
was with its queue, the notice that the jukebox closed by a fault and that the music went on
where it was, and a coin key that counts. Another start made while it hangs ends without
opening another jukebox, and one made once it is back brings it forward.

The program runs as a desktop starts it, with WebKit's inspector server on, and WebDriver
sessions attach to it: a session ends with the process it drove."""
import json
import os
import signal
import subprocess
import time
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


def matar_si_siguen(nombres):
    """kill -9 of the processes {pid: name} still there under the same name (the test failed
    before the parent ended them)."""
    for pid, nombre in nombres.items():
        if (arnes.comm_y_padre(pid) or (None,))[0] == nombre:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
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


# The jukebox with what comes back after a fall: the song, whether it plays, its place.
ESTADO_VUELTA = arnes.guion_rockola("""return {actual: e && e.actual && e.actual.titulo,
    sonando: !!(e && e.sonando && m && !m.paused), preparando: !!(e && e.preparando),
    primerAviso: texto('.kv-aviso-archivos-apartados')};""")
COLGADA = ("rukcantarel: la ventana de la rockola dejó de responder y se cerró tras 8 s sin respuesta "
           "(1 vez en 10 min); se vuelve a abrir en 0 s")
# The waiting screen's ground (src/shell/pantalla_espera_gtk.cpp).
FONDO = "#202020"
YA_ABIERTO = 3
PRESENTADA = "rukcantarel: RukCantarel ya está abierto; se trajo su ventana al frente"


class LaVentanaColgadaVuelve(arnes.PruebaMonedero, arnes.TeclasDelCliente):
    """Coin acceptor 1 on C; the program as a desktop starts it, with the parent's short limit
    for a window that does not answer."""

    pantalla = pantalla
    CATALOGO = {"n": 4, "videos": 0, "segundos": 150}

    def setUp(self):
        super().setUp()
        self.vincular(volumen=0.3, teclado={"asignaciones": {"monedero1": "KeyC"}})
        self.arrancar(arnes.PROGRAMA_VIGILANTE)

    def esperar(self, condicion, que, limite=60):
        return super().esperar(condicion, que, ESTADO_VUELTA, limite)

    def segunda(self):
        """Another start of the program on the same home, as a desktop makes it; its log in a file."""
        salida = os.path.join(self.hogar.raiz, f"segunda-{time.monotonic_ns()}.log")
        with open(salida, "wb") as f:
            p = subprocess.Popen([arnes.PROGRAMA], env=self.hogar.entorno(pantalla.display),
                                 stdout=subprocess.DEVNULL, stderr=f)
        self.addCleanup(arnes.terminar, p)
        return p, salida

    def ventana_de_otro(self, colgado):
        """The X id of the program's visible window of a process other than `colgado`."""
        def buscar():
            ids = pantalla.x("xdotool", "search", "--onlyvisible", "--name", "^RukCantarel$", comprobar=False).split()
            for i in ids:
                if pantalla.x("xdotool", "getwindowpid", i, comprobar=False).strip() not in ("", str(colgado)):
                    return i
            return None
        return arnes.esperar(buscar, 60, 0.02, "la ventana de vuelta")

    def test_la_ventana_que_no_responde_se_cierra_y_vuelve_con_su_cancion(self):
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", 90)
        self.tocar_la_elegida()
        self.esperar(lambda e: e["dialogo"] is None and e["sonando"] and not e["preparando"], "la canción sonando")
        self.encolar_la_siguiente()
        sonando = self.esperar(lambda e: e["sonando"] and not e["preparando"] and e["tiempo"] > 12,
                               "la canción a los 12 s")
        guardada = arnes.esperar(lambda: (d := self.hogar.sesion_en_disco().get("reproductor")) and
                                 d.get("tiempo", 0) > 10 and len(d.get("cola", [])) == 2 and d, 20, 0.1,
                                 "la canción en el disco")

        # The window's process stops answering, as a deadlock leaves it; its web processes run on.
        ventana = arnes.proceso_ventana(self.programa.proceso.pid)
        suyos = arnes.arbol(ventana)
        nombres = {p: (arnes.comm_y_padre(p) or ("?",))[0] for p in suyos}
        self.assertTrue(any(n.startswith("WebKitWebProces") for n in nombres.values()), nombres)
        os.kill(ventana, signal.SIGSTOP)
        self.addCleanup(matar_si_siguen, nombres)
        colgada = time.monotonic()

        arnes.esperar(lambda: COLGADA in self.programa.log(), 40, 0.05, "el fin de la ventana que no responde")
        # Its last beat came up to a second before it stopped.
        self.assertGreaterEqual(time.monotonic() - colgada, 7)
        # Nothing of the hung window is left: its process and every process it started.
        for p in suyos:
            arnes.esperar_fin(p, 20, f"el fin de {nombres[p]} ({p}) de la ventana colgada")

        # The window that comes back shows the waiting screen from its first frame.
        wid = self.ventana_de_otro(ventana)
        os.makedirs(arnes.ARTEFACTOS, exist_ok=True)
        captura = os.path.join(arnes.ARTEFACTOS, "colgada-vuelta.png")
        pantalla.x("import", "-window", wid, captura)
        self.assertGreater(arnes.fraccion_color(captura, FONDO), 0.6, "sin la pantalla de espera")
        self.assertIn("La rockola se está recuperando", arnes.texto_ocr(captura))

        # The same song plays on with its queue, and the first screen says the jukebox came back.
        e = self.esperar(lambda e: e["sonando"] and not e["preparando"] and e["tiempo"] > 0.5 and e["primerAviso"],
                         "la misma canción de vuelta", 90)
        self.assertEqual((e["actual"], e["cola"]), (sonando["actual"], 2))
        self.assertIn(VUELTA, e["primerAviso"])
        # It plays on where it was, as after a crash, and the notice says so.
        self.assertIn(arnes.SIGUIO_DONDE_IBA, e["primerAviso"], (e, guardada))
        self.assertGreaterEqual(e["tiempo"], guardada["tiempo"] - 1, (e, guardada))

        # A coin pressed now counts.
        saldo = int(self.esperar(lambda e: e["saldo"], "el saldo")["saldo"].split()[0])
        arnes.tecla_x(pantalla, "c")
        self.esperar(lambda e: e["saldo"] == f"{saldo + 4} créditos", "la moneda contada")
        self.assertEqual(self.falsa.cuenta()["creditos"], saldo + 4)

    def test_otra_apertura_mientras_no_responde_termina_sin_abrir_otra(self):
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", 90)
        ventana = arnes.proceso_ventana(self.programa.proceso.pid)
        self.addCleanup(matar_si_siguen, {p: (arnes.comm_y_padre(p) or ("?",))[0] for p in arnes.arbol(ventana)})
        os.kill(ventana, signal.SIGSTOP)
        # Another start waits in the channel's queue that the parent holds: the window that comes
        # back answers it, or it says that the jukebox is open; either way it opens no other.
        segunda, salida = self.segunda()
        arnes.esperar(lambda: COLGADA in self.programa.log(), 40, 0.05, "el fin de la ventana que no responde")
        self.esperar(lambda e: e["filas"] >= 4 and e["primerAviso"], "la rockola de vuelta", 90)
        self.assertEqual(segunda.wait(90), YA_ABIERTO)
        with open(salida, encoding="utf-8", errors="replace") as f:
            self.assertIn("RukCantarel ya está abierto", f.read())
        # One made now brings the window that came back forward; it stays the only one.
        otra, salida = self.segunda()
        self.assertEqual(otra.wait(60), YA_ABIERTO)
        with open(salida, encoding="utf-8", errors="replace") as f:
            self.assertIn(PRESENTADA, f.read())
        ids = pantalla.x("xdotool", "search", "--onlyvisible", "--name", "^RukCantarel$", comprobar=False).split()
        self.assertEqual(len(ids), 1, ids)
        arnes.tecla_x(pantalla, "c")
        self.esperar(lambda e: e["saldo"] == "104 créditos", "la moneda contada")


if __name__ == "__main__":
    unittest.main()
