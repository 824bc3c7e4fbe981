"""One jukebox per settings folder. The program is started a second time on the home it runs on,
as a bar's staff does (a double click, or the desktop's autostart and a click), also through
another spelling of the same home (a linked HOME): the second start touches no file of the folder
(monedas.json, ajustes.json, equipo.json…), brings the running jukebox's window forward, says
so, and ends; the coins pressed in the first count once, also those pressed while the second
start runs, and after a kill -9 and a restart. When the running jukebox cannot answer (the whole
program is stopped: a window's process stopped alone is ended and started again by its parent),
the second start waits for it a while, then says in Spanish that
RukCantarel is already open, on its standard error and in a notice that never takes the keyboard
(a coin pressed meanwhile counts in the jukebox), and ends the same way. The parent that starts
the window again after a fault is the same program: the window it starts again is not refused.

At the edges: the settings folder removed and made again under the running jukebox (a technician
resetting the settings) is still that jukebox's, which writes its coins there, and a second start
ends in the same way, having written nothing in it. Another user on the machine (as root, the
tests use nobody) can keep no jukebox from opening by holding the name of its channel, and its
own starts with the same home open no jukebox and touch nothing: a settings folder it cannot
reach, one of another user, or files in its own folder that it may not read are each said in
Spanish, in a notice that never takes the keyboard."""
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
CARPETA_AJENA = "es del usuario root y este programa corre como nobody; no se toma"
ARCHIVOS_AJENOS = "este programa corre como nobody y no puede leer "
EQUIPO_AJENO = "equipo.json (del usuario «root»)"
NO_SE_ABRIO = "RukCantarel no se abrió"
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

    def segunda(self, programa, limite, antes=(), entorno=None, mientras=None):
        """Another start on the same home (after `antes` on its command line, with `entorno` or
        the home's); `mientras` runs once it is started. Answers its exit status and its
        standard error. One that never ends is killed and fails the test."""
        salida = os.path.join(self.hogar.raiz, f"segunda-{time.monotonic_ns()}.log")
        with open(salida, "wb") as f:
            p = subprocess.Popen([*antes, programa], env=entorno or self.hogar.entorno(pantalla.display),
                                 stdout=subprocess.DEVNULL, stderr=f)
        try:
            if mientras:
                mientras()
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

    def segunda_con_aviso(self, antes, titulo, texto, captura, mientras=None):
        """Another start on the same home (after `antes` on its command line) that says in a
        notice why it opens no jukebox: the notice reads `texto`, has not taken the keyboard and
        is kept above nothing (`mientras` runs while it shows), the window manager's close closes
        it, and no window of a jukebox came with it. Answers its exit status and its standard
        error."""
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
        self.sin_teclado(aviso)
        if mientras:
            mientras()
        pantalla.x("wmctrl", "-i", "-c", hex(int(aviso)))
        codigo = p.wait(20)
        with open(salida, encoding="utf-8", errors="replace") as f:
            return codigo, f.read()

    def trae_al_frente(self, antes, entorno=None):
        """With the running jukebox's window minimized, a second start (with `entorno`, or the
        home's) ends at once having brought it back in front, the only one, and touched no file
        (`antes`, the folder's prints). Answers the window."""
        [ventana] = self.ventanas_visibles()
        pantalla.x("xdotool", "windowminimize", "--sync", ventana)
        arnes.esperar(lambda: not self.ventanas_visibles(), 10, 0.1, "la ventana minimizada")
        codigo, log = self.segunda(arnes.PROGRAMA, 40, entorno=entorno)
        self.assertEqual(codigo, YA_ABIERTO, log)
        self.assertIn(PRESENTADA, log)
        arnes.esperar(lambda: self.ventanas_visibles() == [ventana], 10, 0.1, "la ventana de la rockola al frente")
        self.assertIn(PEDIDA, self.programa.log())
        self.assertEqual(self.huellas(), antes)
        return ventana

    def sin_teclado(self, aviso):
        """The notice of a start that opened no jukebox neither holds the keyboard nor asks to be
        kept above the other windows or to be modal."""
        foco = pantalla.x("xdotool", "getwindowfocus", comprobar=False).strip()
        self.assertNotEqual(foco, aviso, "el aviso tomó el teclado")
        estado = pantalla.x("xprop", "-id", aviso, "_NET_WM_STATE", comprobar=False)
        self.assertNotIn("_NET_WM_STATE_ABOVE", estado)
        self.assertNotIn("_NET_WM_STATE_MODAL", estado)

    def tecla_sin_foco(self, tecla):
        """A key as a coin acceptor sends it: to whatever window holds the keyboard, nothing
        activated first (and, as every key here, not within the acceptor's bounce interval of
        the next)."""
        time.sleep(0.5)
        arnes.tecla_x(pantalla, tecla, activar=False)

    def entorno_enlazado(self):
        """The home's environment through a link to the home: another spelling of the same
        settings folder."""
        enlace = self.hogar.raiz + "-enlace"
        os.symlink(self.hogar.raiz, enlace)
        self.addCleanup(os.unlink, enlace)
        entorno = self.hogar.entorno(pantalla.display)
        return {k: v.replace(self.hogar.raiz, enlace) for k, v in entorno.items()}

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
        self.trae_al_frente(antes)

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
        [jukebox] = self.ventanas_visibles()
        pantalla.x("xdotool", "windowactivate", "--sync", jukebox, comprobar=False)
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
        # It holds no key: a coin pressed while it shows goes to the jukebox, which reads it once
        # it runs again.
        self.sin_teclado(aviso)
        self.tecla_sin_foco("c")
        # The window manager's close closes it.
        pantalla.x("wmctrl", "-i", "-c", hex(int(aviso)))
        self.assertEqual(p.wait(20), YA_ABIERTO)
        with open(salida, encoding="utf-8", errors="replace") as f:
            log = f.read()
        self.assertIn(SIN_RESPUESTA, log)
        self.assertEqual(self.huellas(), antes)

        continuar(ventana)
        continuar(self.programa.proceso.pid)
        self.falsa.control("DELETE", "/reglas")
        self.esperar(lambda e: e["saldo"] == "104 créditos", "la moneda de mientras el aviso, contada")
        arnes.tecla_x(pantalla, "c")
        self.esperar(lambda e: e["saldo"] == "108 créditos", "la rockola sigue y cuenta otra moneda")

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

    def test_por_otro_camino_al_mismo_hogar_trae_la_primera(self):
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", 90)
        antes = self.quieta()
        # The same settings folder through a linked home: the running jukebox comes forward.
        enlazado = self.entorno_enlazado()
        ventana = self.trae_al_frente(antes, enlazado)

        # Coins pressed while another such start runs count in the running jukebox.
        self.falsa.control("DELETE", "/reglas")
        pantalla.x("xdotool", "windowactivate", "--sync", ventana, comprobar=False)
        codigo, log = self.segunda(arnes.PROGRAMA, 40, entorno=enlazado,
                                   mientras=lambda: [self.tecla_sin_foco("c") for _ in range(2)])
        self.assertEqual(codigo, YA_ABIERTO, log)
        self.esperar(lambda e: e["saldo"] == "108 créditos", "las dos monedas de mientras, contadas")
        self.assertEqual(self.ventanas_visibles(), [ventana])

    def test_otro_usuario_que_tiene_el_nombre_del_canal_no_impide_abrir(self):
        if os.geteuid() != 0:
            self.skipTest("hace falta root para abrir un proceso de otro usuario")
        self.programa.cerrar()
        # Another user binds the name the channel of this settings folder is first named.
        nombre = "rukcantarel/" + hashlib.sha256(self.config.encode()).hexdigest()[:32]
        guion = ("import socket, sys\n"
                 "s = socket.socket(socket.AF_UNIX)\n"
                 "s.bind('\\0' + sys.argv[1])\n"
                 "s.listen()\n"
                 "print('listo', flush=True)\n"
                 "sys.stdin.read()\n")
        ajeno = subprocess.Popen([*COMO_OTRO, "python3", "-c", guion, nombre], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, text=True)

        def fin():
            ajeno.stdin.close()
            arnes.terminar(ajeno)
            ajeno.stdout.close()
        self.addCleanup(fin)
        self.assertEqual(ajeno.stdout.readline().strip(), "listo")

        self.arrancar()
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola abierta igual", 90)
        arnes.tecla_x(pantalla, "c")
        self.esperar(lambda e: e["saldo"] == "104 créditos", "una moneda contada")
        # A second start still finds it.
        codigo, log = self.segunda(arnes.PROGRAMA, 40)
        self.assertEqual(codigo, YA_ABIERTO, log)
        self.assertIn(PRESENTADA, log)
        self.assertIsNone(ajeno.poll())

    def test_otro_usuario_con_el_mismo_hogar_no_abre_otra_rockola(self):
        if os.geteuid() != 0:
            self.skipTest("hace falta root para abrir el programa como otro usuario")
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", 90)
        antes = self.quieta()
        [ventana] = self.ventanas_visibles()
        pantalla.x("xdotool", "windowactivate", "--sync", ventana, comprobar=False)
        self.falsa.control("DELETE", "/reglas")
        # Its home is not its own: it cannot even reach the settings folder. A coin pressed while
        # its notice shows counts in the jukebox that runs.
        codigo, log = self.segunda_con_aviso(COMO_OTRO, NO_SE_ABRIO, "RukCantarel no se puede abrir.",
                                             "otro-usuario.png", mientras=lambda: self.tecla_sin_foco("c"))
        self.assertEqual(codigo, YA_ABIERTO, log)
        self.assertIn(NO_SE_ABRE, log)
        self.esperar(lambda e: e["saldo"] == "104 créditos", "la moneda de mientras el aviso, contada")
        self.lista_vacia()
        self.assertEqual({k: v for k, v in self.huellas().items() if k != "monedas.json"},
                         {k: v for k, v in antes.items() if k != "monedas.json"})
        self.assertEqual(self.ventanas_visibles(), [ventana])
        arnes.tecla_x(pantalla, "c")
        self.esperar(lambda e: e["saldo"] == "108 créditos", "otra moneda contada")

        # With no jukebox open it cannot tell either: it says so and ends.
        self.programa.cerrar()
        antes = self.huellas()
        codigo, log = self.segunda_con_aviso(COMO_OTRO, NO_SE_ABRIO, "RukCantarel no se puede abrir.",
                                             "otro-usuario-sin-carpeta.png")
        self.assertEqual(codigo, YA_ABIERTO, log)
        self.assertIn(NO_SE_ABRE, log)
        self.assertEqual(self.huellas(), antes)
        self.assertEqual(self.ventanas_visibles(), [])

    def test_otro_usuario_no_toma_la_carpeta_ni_sus_archivos(self):
        if os.geteuid() != 0:
            self.skipTest("hace falta root para abrir el programa como otro usuario")
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", 90)
        self.programa.cerrar()
        # The home open to every user, as on a shared machine: the other user reaches the folder
        # and could open it; it is not its own, so its start neither takes it nor reads a file.
        for carpeta in (self.hogar.raiz, self.hogar.config):
            os.chmod(carpeta, 0o755)
        os.chmod(self.config, 0o755)
        antes = self.huellas()
        codigo, log = self.segunda_con_aviso(COMO_OTRO, NO_SE_ABRIO, "RukCantarel no se puede abrir.",
                                             "otro-usuario-carpeta-ajena.png")
        self.assertEqual(codigo, YA_ABIERTO, log)
        self.assertIn(CARPETA_AJENA, log)
        self.assertEqual(self.huellas(), antes)
        self.assertEqual(self.ventanas_visibles(), [])

        # Its own folder with files it may not read (the owner's, written as root): none is taken
        # for damaged, moved aside or written over.
        os.chown(self.config, 65534, 65534)
        self.addCleanup(os.chown, self.config, 0, 0)
        codigo, log = self.segunda_con_aviso(COMO_OTRO, NO_SE_ABRIO, "RukCantarel no se puede abrir.",
                                             "otro-usuario-archivos-ajenos.png")
        self.assertEqual(codigo, YA_ABIERTO, log)
        self.assertIn(ARCHIVOS_AJENOS, log)
        self.assertIn(EQUIPO_AJENO, log)
        self.assertEqual(self.huellas(), antes)
        self.assertEqual([n for n in os.listdir(self.config) if ".danado-" in n], [])
        self.assertEqual(self.ventanas_visibles(), [])

        # The owner's jukebox opens on all of it as it was.
        os.chown(self.config, 0, 0)
        self.arrancar()
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola del dueño", 90)


if __name__ == "__main__":
    unittest.main()
