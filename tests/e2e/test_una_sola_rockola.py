"""One jukebox per settings folder. The program is started a second time on the home it runs on,
as a bar's staff does (a double click, or the desktop's autostart and a click): the second start
touches no file of the folder (monedas.json, ajustes.json, equipo.json…), brings the running
jukebox's window forward, says so, and ends; the coins pressed in the first count once, also
after a kill -9 and a restart. When the running jukebox cannot answer (the whole program is
stopped: a window's process stopped alone is ended and started again by its parent), the second
start waits for it a while, then says in Spanish that RukCantarel is already open, on its
standard error and in a message box that the accept key closes, and ends the same way. The
parent that starts the window again after a fault is the same program: the window it starts
again is not refused.

At the edges: the settings folder removed and made again under the running jukebox (a technician
resetting the settings) is still that jukebox's, which writes its coins there, and a second start
ends in the same way, having written nothing in it. A start by another user with the same home
(as root, the tests start it as nobody) opens no jukebox either: with the first running it says
that RukCantarel is open; with none, that it cannot open its settings folder, so it cannot tell
whether it would be alone; both in Spanish, in a box that the accept key closes."""
import hashlib
import os
import shutil
import signal
import subprocess
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

# The exit status of a start that found the program already open (comun/instancia.h).
YA_ABIERTO = 3
PRESENTADA = "rukcantarel: RukCantarel ya está abierto; se trajo su ventana al frente"
PEDIDA = "rukcantarel: otra apertura del programa pidió su ventana; se trae al frente"
SIN_RESPUESTA = "y su ventana no respondió; no se abre otro"
AVISO = "RukCantarel ya está abierto"
CAIDA = "rukcantarel: el programa terminó por la señal SIGKILL"
RENOVADA = "se hizo de nuevo; queda tomada también la nueva"
NO_SE_ABRE = "rukcantarel: no se pudo abrir ni tomar la carpeta de ajustes"
# Another user: nobody, with no groups.
COMO_OTRO = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]


def continuar(pid):
    try:
        os.kill(pid, signal.SIGCONT)
    except ProcessLookupError:
        pass


class UnaSolaRockola(arnes.PruebaConCuenta):
    """Coin acceptor 1 on C; the program as a desktop starts it (its small parent)."""

    def setUp(self):
        super().setUp()
        self.registro = os.path.join(self.hogar.raiz, "programa.log")
        self.config = self.hogar.config_programa()
        self.lista = os.path.join(self.config, "monedas.json")
        self.vincular(teclado={"asignaciones": {"monedero1": "KeyC"}})
        self.arrancar()

    def arrancar(self):
        self.programa = arnes.ProgramaInspeccionado(pantalla, self.hogar, registro=self.registro)
        self.addCleanup(self.programa.cerrar)

    def esperar(self, condicion, que, limite=60):
        return arnes.esperar_estado(lambda: self.programa.leer(arnes.guion_rockola()), condicion, limite, 0.1, que)

    def lista_vacia(self):
        """No coin waits to be counted: monedas.json empty, or not made yet."""
        def vacia():
            try:
                with open(self.lista) as f:
                    return f.read() == "[]"
            except FileNotFoundError:
                return True
            except OSError:
                return False
        arnes.esperar(vacia, 20, 0.1, "monedas.json sin monedas por contar")

    def huellas(self):
        """Every file below the settings folder: its inode, size, modification time and content."""
        r = {}
        for raiz, _, archivos in os.walk(self.config):
            for nombre in archivos:
                ruta = os.path.join(raiz, nombre)
                st = os.stat(ruta)
                with open(ruta, "rb") as f:
                    r[os.path.relpath(ruta, self.config)] = (st.st_ino, st.st_size, st.st_mtime_ns,
                                                             hashlib.sha256(f.read()).hexdigest())
        return r

    def quieta(self):
        """The running jukebox writes nothing more on its own for a while: its coins are settled
        and its heartbeat (which rewrites equipo.json every 30 s) waits on the server."""
        self.falsa.regla(ruta="/api/cantarel/equipos/latido", retraso_ms=300000, veces=0)
        self.lista_vacia()
        time.sleep(1.5)
        antes = self.huellas()
        self.assertIn("equipo.json", antes)
        self.assertIn("ajustes.json", antes)
        return antes

    def segunda(self, programa, limite, antes=()):
        """Another start on the same home (after `antes` on its command line); answers its exit
        status and its standard error. One that never ends is killed and fails the test."""
        salida = os.path.join(self.hogar.raiz, f"segunda-{time.monotonic_ns()}.log")
        with open(salida, "wb") as f:
            p = subprocess.Popen([*antes, programa], env=self.hogar.entorno(pantalla.display),
                                 stdout=subprocess.DEVNULL, stderr=f)
        try:
            codigo = p.wait(limite)
        except subprocess.TimeoutExpired:
            for pid in reversed(arnes.arbol(p.pid)):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            p.wait()
            self.fail("la segunda apertura no terminó: abrió otra rockola")
        with open(salida, encoding="utf-8", errors="replace") as f:
            return codigo, f.read()

    def segunda_con_aviso(self, antes, titulo, texto, captura):
        """Another start on the same home (after `antes` on its command line) that says in a box
        why it opens no jukebox: the box reads `texto`, the accept key closes it, and no window
        of a jukebox came with it. Answers its exit status and its standard error."""
        salida = os.path.join(self.hogar.raiz, f"segunda-{time.monotonic_ns()}.log")
        with open(salida, "wb") as f:
            p = subprocess.Popen([*antes, arnes.PROGRAMA], env=self.hogar.entorno(pantalla.display),
                                 stdout=subprocess.DEVNULL, stderr=f)
        self.addCleanup(arnes.terminar, p)
        try:
            aviso = arnes.ventana_x(pantalla, titulo, limite=60)
        except AssertionError:
            pantalla.captura(captura.replace(".png", "-pantalla.png"))
            with open(salida, encoding="utf-8", errors="replace") as f:
                self.fail(f"sin el aviso «{titulo}»; ventanas de rockola: {self.ventanas_visibles()}; "
                          f"su registro: {f.read()[-1500:]}")
        ruta = os.path.join(arnes.ARTEFACTOS, captura)
        os.makedirs(arnes.ARTEFACTOS, exist_ok=True)
        pantalla.x("import", "-window", aviso, ruta)
        self.assertIn(texto, arnes.texto_ocr(ruta))
        pantalla.x("xdotool", "windowactivate", "--sync", aviso, comprobar=False)
        pantalla.x("xdotool", "key", "Return")
        codigo = p.wait(20)
        with open(salida, encoding="utf-8", errors="replace") as f:
            return codigo, f.read()

    def ventanas_visibles(self):
        salida = pantalla.x("xdotool", "search", "--onlyvisible", "--name", "^RukCantarel$", comprobar=False)
        return salida.split()

    def test_la_segunda_apertura_trae_la_primera_y_no_toca_nada(self):
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", 90)
        for _ in range(2):
            arnes.tecla_x(pantalla, "c")
            time.sleep(0.4)
        self.esperar(lambda e: e["saldo"] == "108 créditos", "las dos monedas contadas")
        antes = self.quieta()
        self.assertIn("monedas.json", antes)
        [ventana] = self.ventanas_visibles()
        pantalla.x("xdotool", "windowminimize", "--sync", ventana)
        arnes.esperar(lambda: not self.ventanas_visibles(), 10, 0.1, "la ventana minimizada")

        codigo, log = self.segunda(arnes.PROGRAMA, 60)
        self.assertEqual(codigo, YA_ABIERTO, log)
        self.assertIn(PRESENTADA, log)
        # The running jukebox's window is back in front, the only one.
        arnes.esperar(lambda: self.ventanas_visibles() == [ventana], 10, 0.1, "la ventana de la rockola al frente")
        self.assertIn(PEDIDA, self.programa.log())
        self.assertEqual(self.huellas(), antes)

        # The jukebox goes on taking coins.
        self.falsa.control("DELETE", "/reglas")
        arnes.tecla_x(pantalla, "c")
        self.esperar(lambda e: e["saldo"] == "112 créditos", "otra moneda contada")
        self.lista_vacia()

        # The window's process dies of a fault: its parent starts it again, and it is not
        # refused; a second start still finds it.
        os.kill(arnes.proceso_ventana(self.programa.proceso.pid), signal.SIGKILL)
        arnes.esperar(lambda: CAIDA in self.programa.log(), 20, 0.1, "la caída de la ventana")
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "112 créditos", "la rockola de vuelta", 90)
        self.assertNotIn(AVISO, self.programa.log())
        codigo, log = self.segunda(arnes.PROGRAMA, 60)
        self.assertEqual(codigo, YA_ABIERTO, log)
        self.assertIn(PRESENTADA, log)

        # kill -9 of the whole program lets the folder go: the next start runs and counts
        # nothing twice.
        self.programa.matar()
        self.arrancar()
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "112 créditos", "la rockola tras matarla", 90)
        solicitudes = [e["solicitud"] for e in self.entradas()]
        self.assertEqual(len(solicitudes), 3)
        self.assertEqual(len(set(solicitudes)), 3)
        self.assertEqual(self.falsa.cuenta()["creditos"], 112)

    def test_sin_respuesta_de_la_primera_lo_dice_y_no_abre_otra(self):
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", 90)
        antes = self.quieta()
        # The running program answers nothing, its window nor its parent (which would end a
        # window that does not answer); the window's program is started alone.
        ventana = arnes.proceso_ventana(self.programa.proceso.pid)
        os.kill(ventana, signal.SIGSTOP)
        os.kill(self.programa.proceso.pid, signal.SIGSTOP)
        self.addCleanup(continuar, self.programa.proceso.pid)
        self.addCleanup(continuar, ventana)
        solo = os.path.join(os.path.dirname(arnes.PROGRAMA), "rukcantarel_ventana")
        salida = os.path.join(self.hogar.raiz, "segunda.log")
        with open(salida, "wb") as f:
            p = subprocess.Popen([solo], env=self.hogar.entorno(pantalla.display), stdout=subprocess.DEVNULL, stderr=f)
        self.addCleanup(arnes.terminar, p)
        aviso = arnes.ventana_x(pantalla, AVISO, limite=60)
        self.assertIsNone(p.poll())
        captura = os.path.join(arnes.ARTEFACTOS, "ya-abierto.png")
        os.makedirs(arnes.ARTEFACTOS, exist_ok=True)
        pantalla.x("import", "-window", aviso, captura)
        self.assertIn("RukCantarel ya está abierto.", arnes.texto_ocr(captura))
        # The accept key closes it.
        pantalla.x("xdotool", "windowactivate", "--sync", aviso, comprobar=False)
        pantalla.x("xdotool", "key", "Return")
        self.assertEqual(p.wait(20), YA_ABIERTO)
        with open(salida, encoding="utf-8", errors="replace") as f:
            log = f.read()
        self.assertIn(SIN_RESPUESTA, log)
        self.assertEqual(self.huellas(), antes)

        continuar(ventana)
        continuar(self.programa.proceso.pid)
        self.falsa.control("DELETE", "/reglas")
        arnes.tecla_x(pantalla, "c")
        self.esperar(lambda e: e["saldo"] == "104 créditos", "la rockola sigue y cuenta una moneda")

    def test_la_carpeta_hecha_de_nuevo_sigue_siendo_de_la_primera(self):
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", 90)
        self.falsa.regla(ruta="/api/cantarel/equipos/latido", retraso_ms=300000, veces=0)
        # A technician resets the settings: the folder goes and an empty one takes its place.
        shutil.rmtree(self.config)
        os.makedirs(self.config)
        # The running jukebox writes its coins into the new folder.
        arnes.tecla_x(pantalla, "c")
        self.esperar(lambda e: e["saldo"] == "104 créditos", "la moneda contada")
        self.lista_vacia()
        time.sleep(1.5)
        antes = self.huellas()
        self.assertNotIn("equipo.json", antes)
        [ventana] = self.ventanas_visibles()

        codigo, log = self.segunda(arnes.PROGRAMA, 60)
        self.assertEqual(codigo, YA_ABIERTO, log)
        self.assertIn(PRESENTADA, log)
        self.assertEqual(self.huellas(), antes)
        self.assertEqual(self.ventanas_visibles(), [ventana])
        # The running program took the new folder's lock too, and goes on.
        arnes.esperar(lambda: RENOVADA in self.programa.log(), 20, 0.2, "la carpeta nueva tomada")
        self.falsa.control("DELETE", "/reglas")
        arnes.tecla_x(pantalla, "c")
        self.esperar(lambda e: e["saldo"] == "108 créditos", "otra moneda contada")
        self.lista_vacia()

    def test_otro_usuario_con_el_mismo_hogar_no_abre_otra_rockola(self):
        if os.geteuid() != 0:
            self.skipTest("hace falta root para abrir el programa como otro usuario")
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", 90)
        antes = self.quieta()
        [ventana] = self.ventanas_visibles()
        # Its home is not its own: the settings folder is there and it may not open it.
        codigo, log = self.segunda_con_aviso(COMO_OTRO, AVISO, "RukCantarel ya está abierto.", "otro-usuario.png")
        self.assertEqual(codigo, YA_ABIERTO, log)
        self.assertIn(SIN_RESPUESTA, log)
        self.assertEqual(self.huellas(), antes)
        self.assertEqual(self.ventanas_visibles(), [ventana])
        # The coin keys still reach the jukebox that runs.
        self.falsa.control("DELETE", "/reglas")
        for saldo in ("104 créditos", "108 créditos"):
            arnes.tecla_x(pantalla, "c")
            self.esperar(lambda e: e["saldo"] == saldo, f"la moneda contada: {saldo}")

        # With no jukebox open, it cannot tell whether it would be alone: it says so and ends.
        self.programa.cerrar()
        antes = self.huellas()
        codigo, log = self.segunda_con_aviso(COMO_OTRO, "RukCantarel no se abrió", "RukCantarel no se puede abrir.",
                                             "otro-usuario-sin-carpeta.png")
        self.assertEqual(codigo, YA_ABIERTO, log)
        self.assertIn(NO_SE_ABRE, log)
        self.assertEqual(self.huellas(), antes)
        self.assertEqual(self.ventanas_visibles(), [])


if __name__ == "__main__":
    unittest.main()
