"""Drives the real program through WebKitWebDriver under a private Xvfb display."""
import array
import atexit
import base64
import json
import os
import re
import select
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

PROGRAMA = os.environ.get("RUK_PROGRAMA", "")
PROGRAMA_PRUEBA = os.environ.get("RUK_PROGRAMA_PRUEBA", "")
# The real program whose page also holds the test-only pages of web/pruebas-e2e.
PROGRAMA_PAGINAS = os.environ.get("RUK_PROGRAMA_PAGINAS", "")
# The real program whose outside services (covers; updates) go to the fakes it is given as
# arguments (PortadasFalsas.argumentos()): their CA and a CONNECT_TO route per service host.
PROGRAMA_SERVICIOS = os.environ.get("RUK_PROGRAMA_SERVICIOS", "")
# The program as a desktop starts it, whose parent ends a window that stops answering after 8 s
# instead of the shipped program's limit.
PROGRAMA_VIGILANTE = os.environ.get("RUK_PROGRAMA_VIGILANTE", "")
ARTEFACTOS = os.environ.get("RUK_ARTEFACTOS", os.path.join(tempfile.gettempdir(), "ruk-artefactos"))


def _version_del_proyecto():
    """The project's version in CMakeLists.txt, for runs by hand without the build's value."""
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(RukCantarel VERSION ([0-9.]+)", f.read()).group(1)


# The program's version, as the build gives it.
VERSION = os.environ.get("RUK_VERSION") or _version_del_proyecto()


def puerto_libre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _escuchas(puerto):
    """The inodes of the TCP sockets of any process listening on `puerto` (IPv4 and IPv6)."""
    inodos = set()
    for tabla in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(tabla) as f:
                lineas = f.readlines()[1:]
        except FileNotFoundError:
            continue
        for linea in lineas:
            # local address (hex ip:port), remote address, state (0A: listening), ..., inode
            campos = linea.split()
            if campos[3] == "0A" and int(campos[1].rsplit(":", 1)[1], 16) == puerto:
                inodos.add(campos[9])
    return inodos


def _sockets(pid):
    """The inodes of the sockets a process holds open."""
    inodos = set()
    carpeta = f"/proc/{pid}/fd"
    try:
        fds = os.listdir(carpeta)
    except OSError:
        return inodos
    for fd in fds:
        try:
            destino = os.readlink(os.path.join(carpeta, fd))
        except OSError:
            continue
        if destino.startswith("socket:["):
            inodos.add(destino[len("socket:["):-1])
    return inodos


def puerto_propio(pid, puerto):
    """None while nothing listens on `puerto`; else whether process `pid` holds every socket
    listening on it, so that a connection to the port reaches that process and no other (none
    can take the port from it while it lives)."""
    escuchas = _escuchas(puerto)
    if not escuchas:
        return None
    return escuchas <= _sockets(pid)


def ffmpeg(*args):
    """ffmpeg quiet, overwriting: the generated media of the tests and benchmarks."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True, timeout=120)


def biblioteca_generar(carpeta, biblioteca, segundos=40):
    """A music library of tone mp3s tagged with title, artist and genre: one folder per artist
    of `biblioteca` ({(artista, genero): [titulos]}), a cover in every other folder; each song
    has its own pitch."""
    hz = 300
    for n, ((artista, genero), titulos) in enumerate(biblioteca.items()):
        destino = os.path.join(carpeta, artista)
        os.makedirs(destino)
        if n % 2 == 0:
            ffmpeg("-f", "lavfi", "-i", "testsrc2=size=320x320:rate=1", "-frames:v", "1",
                   os.path.join(destino, "cover.jpg"))
        for titulo in titulos:
            hz += 20
            ffmpeg("-f", "lavfi", "-i", f"sine=frequency={hz}:duration={segundos}", "-c:a", "libmp3lame",
                   "-b:a", "64k", "-metadata", f"title={titulo}", "-metadata", f"artist={artista}",
                   "-metadata", f"genre={genero}", os.path.join(destino, f"{titulo}.mp3"))


# WebDriver's names of special keys.
ABAJO, ARRIBA, DERECHA, IZQUIERDA = "\ue015", "\ue013", "\ue014", "\ue012"
ENTER, TAB, ESCAPE, ESPACIO = "\ue007", "\ue004", "\ue00c", "\ue00d"
MAYUSCULAS = "\ue008"

# Run in the page: every passing notice of the jukebox from then on, in window.__avisos.
OBSERVAR_AVISOS = """
window.__avisos = [];
new MutationObserver((cambios) => cambios.forEach((c) => c.addedNodes.forEach((n) => {
  if (n.nodeType !== 1) return;
  const avisos = n.matches('.kv-aviso') ? [n] : n.querySelectorAll('.kv-aviso');
  avisos.forEach((a) => window.__avisos.push(a.textContent));
}))).observe(document.body, {childList: true, subtree: true});
"""

# Run in the page: the jukebox as the tests read it, null until it shows. The common members:
# skin, the selection and the queue count it keeps (seleccion, cola), the rows of its list
# (filas) and the titles of those drawn (titulos), the chosen song (elegida), the title of the
# open confirmation (dialogo) and the text of the button focused in it (foco), the title at its
# foot (pie), the balance (saldo), the server's advertisement on screen (anuncio), every
# passing notice since OBSERVAR_AVISOS (avisos), and the media element's time and pause.
_ROCKOLA = """
const kv = document.querySelector('#pantalla-cantarel');
if (!kv) return null;
const m = document.querySelector('video.kv-motor-audio');
const r = window.__rkReproductor || null;
const e = r && r.estado();
// Names carry soft hyphens where a long word may break; what the guest reads is without them.
const sinGuiones = (t) => t.replace(/\u00ad/g, '');
const texto = (s) => { const n = document.querySelector(s); return n ? sinGuiones(n.textContent) || null : null; };
const d = document.querySelector('[role=alertdialog]');
const a = document.activeElement;
const anuncio = document.querySelector('.anuncio-pantalla');
const propio = (() => {
/*propio*/
})();
if (propio === null) return null;
return Object.assign({
  skin: kv.dataset.skin, seleccion: Number(kv.dataset.seleccion), cola: Number(kv.dataset.colaTotal),
  filas: Number((kv.querySelector('[role=listbox]') || {dataset: {}}).dataset.total || 0),
  titulos: [...kv.querySelectorAll('.kv-fila .kv-fila-titulo-texto')].map((n) => sinGuiones(n.textContent)),
  elegida: texto('#pantalla-cantarel .kv-fila-elegida .kv-fila-titulo-texto'),
  dialogo: texto('[role=alertdialog] h2'),
  foco: a && d && d.contains(a) ? a.textContent.trim() : null,
  pie: texto('.kv-pie-titulo-texto'), saldo: texto('.kv-estado .kv-marca'),
  anuncio: anuncio && anuncio.getAttribute('aria-label'), avisos: window.__avisos || [],
  tiempo: m ? m.currentTime : 0, pausado: m ? m.paused : true}, propio);
"""


def guion_rockola(propio="return {};"):
    """The script that reads the jukebox (_ROCKOLA) with a test's own members: `propio` is the
    body of a function that sees kv (the jukebox), m (its media element), r and e (the player
    and its state, null without one), d (the open confirmation), a (the focused element),
    anuncio and texto(selector) (an element's text or null), and returns an object whose
    members are added to the common ones or replace them; null while the jukebox is not yet as
    the test reads it."""
    return _ROCKOLA.replace("/*propio*/", propio)


# The program's own folder under the configuration and cache folders.
CARPETA_PROGRAMA = "com.borvane.rukcantarel"


def pedir_json(metodo, url, cuerpo=None, limite=30):
    """One HTTP request with a JSON body (or none); answers the reply's JSON (None when empty).
    An error status raises urllib's HTTPError."""
    datos = json.dumps(cuerpo).encode() if cuerpo is not None else None
    req = urllib.request.Request(url, data=datos, method=metodo, headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=limite) as r:
        texto = r.read()
        return json.loads(texto) if texto else None


def esperar(condicion, limite=20.0, paso=0.1, que="condición"):
    fin = time.time() + limite
    while time.time() < fin:
        valor = condicion()
        if valor:
            return valor
        time.sleep(paso)
    raise AssertionError(f"tiempo agotado esperando {que}")


def pulsar_hasta(sesion, tecla, leer, condicion, que, veces=40):
    """Presses `tecla` until `condicion` holds on what `leer()` answers; answers that reading."""
    for _ in range(veces):
        v = leer()
        if v and condicion(v):
            return v
        sesion.pulsar(tecla)
        time.sleep(0.15)
    raise AssertionError(f"nunca {que}; lo último leído: {leer()}")


def esperar_estado(leer, condicion, limite=20.0, paso=0.1, que="condición"):
    """Reads `leer()` until what it answers is there and `condicion` holds on it; answers that
    reading. On a timeout the message shows the last one."""
    ultima = {}

    def mirar():
        ultima["v"] = v = leer()
        return v if v and condicion(v) else None
    try:
        return esperar(mirar, limite, paso, que)
    except AssertionError:
        raise AssertionError(f"tiempo agotado esperando {que}; lo último leído: {ultima.get('v')}") from None


class Pantalla:
    """A private X display with a window manager, for one test module."""

    def __init__(self, tam="1366x900x24"):
        self._servidor(["Xvfb", "-screen", "0", tam, "-nolisten", "tcp", "-noreset"])
        self._gestor()

    def _servidor(self, orden):
        """Starts the X server, which picks a free display number and writes it to a pipe."""
        r, w = os.pipe()
        self.xvfb = subprocess.Popen([orden[0], "-displayfd", str(w), *orden[1:]],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        numero = b""
        while not numero.endswith(b"\n"):
            parte = os.read(r, 16)
            if not parte:
                break
            numero += parte
        os.close(r)
        self.display = ":" + numero.decode().strip()
        return numero.strip()

    def _gestor(self):
        # A home of its own: openbox keeps its log there, and reads no rc.xml of the user's.
        self.hogar_gestor = tempfile.mkdtemp(prefix="ruk-openbox-")
        entorno = {**os.environ, "DISPLAY": self.display, "HOME": self.hogar_gestor}
        for variable in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
            entorno.pop(variable, None)
        self.wm = subprocess.Popen(["openbox"], env=entorno, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.cerrar()

    def cerrar(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.hogar_gestor, ignore_errors=True)

    def x(self, *args, comprobar=True):
        """Runs an X tool (xdotool, wmctrl, import) on this display; returns its output."""
        r = subprocess.run(list(args), env={**os.environ, "DISPLAY": self.display},
                           capture_output=True, text=True, timeout=30)
        if comprobar and r.returncode != 0:
            raise AssertionError(f"{args[0]} falló: {r.stderr}")
        return r.stdout

    def captura(self, nombre):
        os.makedirs(ARTEFACTOS, exist_ok=True)
        ruta = os.path.join(ARTEFACTOS, nombre)
        self.x("import", "-window", "root", ruta)
        return ruta


XORG_DOBLE = """
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "tarjeta"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "pantalla"
  Device "tarjeta"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2560 1024
  EndSubSection
EndSection
"""


class PantallaDoble(Pantalla):
    """A private X display with two monitors that GTK lists as two: Xorg with the dummy video
    driver and two of its heads side by side, DUMMY0 (1280 x 1024, the primary) at 0,0 and
    DUMMY1 (1280 x 720) at 1280,0. Plain Xvfb has one output, and RandR monitors there need an
    output each, so GTK would still see one. Xorg needs root (the CI runs as root)."""

    PRIMERA = (0, 0, 1280, 1024)
    SEGUNDA = (1280, 0, 1280, 720)

    def __init__(self):
        self.carpeta = tempfile.mkdtemp(prefix="ruk-xorg-")
        config = os.path.join(self.carpeta, "xorg.conf")
        with open(config, "w") as f:
            f.write(XORG_DOBLE)
        if not self._servidor(["Xorg", "-config", config, "-logfile", os.path.join(self.carpeta, "xorg.log"),
                               "-noreset", "-nolisten", "tcp", "-novtswitch", "-sharevts"]):
            raise AssertionError("Xorg no arrancó: " + self._registro())
        x, _, ancho, alto = self.PRIMERA
        self.x("xrandr", "--output", "DUMMY0", "--mode", f"{ancho}x{alto}", "--pos", f"{x}x0", "--primary")
        x, _, ancho, alto = self.SEGUNDA
        self.x("xrandr", "--addmode", "DUMMY1", f"{ancho}x{alto}")
        self.x("xrandr", "--output", "DUMMY1", "--mode", f"{ancho}x{alto}", "--pos", f"{x}x0")
        # Without input devices the server keeps its old keycode set; the web view names keys by
        # the evdev codes, so an arrow would read as a keypad key.
        self.x("setxkbmap", "-rules", "evdev", "-model", "pc105", "-layout", "us")
        monitores = self.x("xrandr", "--listmonitors")
        if "DUMMY1" not in monitores:
            raise AssertionError(f"sin segundo monitor: {monitores}")
        self._gestor()

    def _registro(self):
        try:
            with open(os.path.join(self.carpeta, "xorg.log")) as f:
                return "".join(l for l in f if "(EE)" in l)
        except OSError:
            return "sin registro"

    def cerrar(self):
        super().cerrar()
        shutil.rmtree(self.carpeta, ignore_errors=True)

    def captura_segunda(self, nombre):
        """Saves what the second monitor shows."""
        os.makedirs(ARTEFACTOS, exist_ok=True)
        ruta = os.path.join(ARTEFACTOS, nombre)
        x, y, ancho, alto = self.SEGUNDA
        self.x("import", "-window", "root", "-crop", f"{ancho}x{alto}+{x}+{y}", "+repage", ruta)
        return ruta


class _PantallaCompartida:
    """One display for a whole test module, started on first use and closed at exit."""

    def __init__(self):
        self._pantalla = None

    def __getattr__(self, nombre):
        if self._pantalla is None:
            self._pantalla = Pantalla()
            atexit.register(self._pantalla.cerrar)
        return getattr(self._pantalla, nombre)


def pantalla_compartida():
    return _PantallaCompartida()


class Hogar:
    """A fresh HOME with XDG folders and a folder of fake desktop programs first on PATH;
    `variables` are added to the program's environment."""

    def __init__(self):
        self.variables = {}
        self.raiz = tempfile.mkdtemp(prefix="ruk-e2e-")
        self.config = os.path.join(self.raiz, "config")
        self.cache = os.path.join(self.raiz, "cache")
        self.datos = os.path.join(self.raiz, "datos")
        self.bin = os.path.join(self.raiz, "bin")
        for d in (self.config, self.cache, self.datos, self.bin):
            os.makedirs(d)
        self.registro_abridor = os.path.join(self.raiz, "xdg-open.log")
        self.falso("xdg-open", f'printf "%s\\n" "$1" >> "{self.registro_abridor}"\n')

    def abiertos(self, limite=20):
        """What the desktop's opener was given, in order, once its last line is whole: the fake
        makes the file before it writes."""
        def leidos():
            try:
                with open(self.registro_abridor) as f:
                    texto = f.read()
            except FileNotFoundError:
                return None
            return texto.endswith("\n") and texto.splitlines()
        return esperar(leidos, limite, 0.05, "el abridor del escritorio")

    def falso(self, nombre, cuerpo):
        ruta = os.path.join(self.bin, nombre)
        with open(ruta, "w") as f:
            f.write("#!/bin/sh\n" + cuerpo)
        os.chmod(ruta, os.stat(ruta).st_mode | stat.S_IEXEC)

    def nmcli_falso(self, escenario):
        """Puts the fake nmcli (tests/fakes/nmcli.py) first on the program's PATH with this
        scenario; its call log (registro.jsonl) and state (estado.json) go beside it, in
        `self.bin`. Answers its path."""
        ruta = os.path.join(self.bin, "nmcli")
        shutil.copy(os.path.join(_FAKES, "nmcli.py"), ruta)
        os.chmod(ruta, 0o700)
        with open(os.path.join(self.bin, "escenario.json"), "w") as f:
            json.dump(escenario, f)
        return ruta

    def carpeta(self, *partes):
        """A new folder below the home (with its parents); answers its path."""
        ruta = os.path.join(self.raiz, *partes)
        os.makedirs(ruta)
        return ruta

    def config_programa(self):
        """The program's configuration folder (made when missing)."""
        carpeta = os.path.join(self.config, CARPETA_PROGRAMA)
        os.makedirs(carpeta, exist_ok=True)
        return carpeta

    def sesion_en_disco(self):
        """What sesion.json holds, with the queue (sesion-cola.json) in the player's place, or {}
        while it is not there or does not read."""
        carpeta = self.config_programa()
        try:
            with open(os.path.join(carpeta, "sesion.json")) as f:
                d = json.load(f)
            reproductor = d.get("reproductor")
            cola = os.path.join(carpeta, "sesion-cola.json")
            if reproductor and os.path.exists(cola):
                with open(cola) as f:
                    reproductor["cola"] = json.load(f)
            return d
        except (OSError, ValueError):
            return {}

    def ajustes_leer(self):
        """What ajustes.json holds now (what the program saved)."""
        with open(os.path.join(self.config, CARPETA_PROGRAMA, "ajustes.json")) as f:
            return json.load(f)

    def ajustes_escribir(self, ajustes):
        """Writes ajustes.json before the program starts; answers its path."""
        ruta = os.path.join(self.config_programa(), "ajustes.json")
        with open(ruta, "w") as f:
            json.dump(ajustes, f)
        return ruta

    def equipo_escribir(self, equipo):
        """Writes equipo.json before the program starts, private as the program keeps it;
        answers its path."""
        ruta = os.path.join(self.config_programa(), "equipo.json")
        with open(ruta, "w") as f:
            json.dump(equipo, f)
        os.chmod(ruta, 0o600)
        return ruta

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.borrar()

    def entorno(self, display):
        """The program's environment. Driven by WebDriver, the program stops at once on a wait
        on the window's thread (the network, a program, a flush to disk), so every test here
        also checks that rule."""
        e = dict(os.environ)
        e.update(DISPLAY=display, HOME=self.raiz, XDG_CONFIG_HOME=self.config,
                 XDG_CACHE_HOME=self.cache, XDG_DATA_HOME=self.datos,
                 PATH=self.bin + os.pathsep + os.environ.get("PATH", ""),
                 NO_AT_BRIDGE="1", GTK_A11Y="none")
        e.pop("WAYLAND_DISPLAY", None)
        e.update(self.variables)
        return e

    def borrar(self):
        shutil.rmtree(self.raiz, ignore_errors=True)


TASA_SONIDO = 48000


def _nivel(datos):
    """RMS of 16-bit samples (bytes), 1 being full scale."""
    muestras = array.array("h")
    muestras.frombytes(datos[:len(datos) // 2 * 2])
    if not muestras:
        return 0.0
    return (sum(x * x for x in muestras) / len(muestras)) ** 0.5 / 32768


def nivel_archivo(ruta, segundos=30):
    """The level of a media file's sound as it plays at full volume: RMS of its first
    `segundos` with its own channels (a mono sound goes to both speakers whole)."""
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", ruta, "-t", str(segundos), "-f", "s16le", "-"],
                       check=True, capture_output=True, timeout=120)
    return _nivel(r.stdout)


def _rastros_pulseaudio():
    """The paths PulseAudio's server and tools keep in the invoking user's home, as they are
    now: ~/.config/pulse (or under XDG_CONFIG_HOME) with all it holds, ~/.pulse, ~/.pulse-cookie."""
    hogar = os.path.expanduser("~")
    config = os.environ.get("XDG_CONFIG_HOME") or os.path.join(hogar, ".config")
    rastros = set()
    for lugar in (os.path.join(config, "pulse"), os.path.join(hogar, ".pulse"), os.path.join(hogar, ".pulse-cookie")):
        if os.path.lexists(lugar):
            rastros.add(lugar)
        for raiz, carpetas, archivos in os.walk(lugar):
            rastros.update(os.path.join(raiz, n) for n in carpetas + archivos)
    return rastros


class Altavoces:
    """The program's speakers: a sound server of the test's own (PulseAudio with a null sink,
    which keeps real time, on a socket in the home), which the program plays to through its
    environment. What the test records from it is what speakers would get: every stream of the
    program (the media element's own sound, the web view's audio graph) mixed. The server and
    the test's PulseAudio tools run with the home's folders and no session bus: nothing of the
    invoking user's (a PulseAudio of theirs, their ~/.config/pulse) is touched or in the way."""

    def __init__(self, hogar):
        self._del_usuario = _rastros_pulseaudio()
        self.carpeta = hogar.carpeta("altavoces")
        enchufe = os.path.join(self.carpeta, "nativo")
        self.servidor = "unix:" + enchufe
        guion = os.path.join(self.carpeta, "servidor.pa")
        with open(guion, "w") as f:
            f.write(f"load-module module-native-protocol-unix socket={enchufe} auth-anonymous=1\n"
                    f"load-module module-null-sink sink_name=altavoces rate={TASA_SONIDO} channels=2\n"
                    "set-default-sink altavoces\n")
        # Only these: with the user's session bus the server claims PulseAudio's name on it and
        # dies beside the user's own server; without DISPLAY, D-Bus does not launch a bus for
        # it either; and the tools keep their cookie here instead of in the user's HOME.
        self.entorno = {"PATH": os.environ.get("PATH", os.defpath), "HOME": self.carpeta,
                        "XDG_RUNTIME_DIR": self.carpeta, "XDG_CONFIG_HOME": self.carpeta}
        self.registro = os.path.join(self.carpeta, "servidor.log")
        with open(self.registro, "wb") as salida:
            self.proceso = subprocess.Popen(
                ["pulseaudio", "-n", "-F", guion, "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                 "--disallow-exit", "--log-target=stderr"],
                env=self.entorno, stdin=subprocess.DEVNULL, stdout=salida, stderr=subprocess.STDOUT)
        try:
            esperar(self._responde, 15, 0.1, "el servidor de sonido")
        except BaseException:
            self.cerrar()
            raise
        hogar.variables["PULSE_SERVER"] = self.servidor

    def _responde(self):
        if self.proceso.poll() is not None:
            with open(self.registro, encoding="utf-8", errors="replace") as f:
                raise AssertionError(f"el servidor de sonido terminó: {f.read()}")
        return subprocess.run(["pactl", f"--server={self.servidor}", "info"], env=self.entorno,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10).returncode == 0

    def grabador(self, latencia_ms=20):
        """parec recording what the speakers get, 16-bit stereo at TASA_SONIDO, on its stdout."""
        return subprocess.Popen(
            ["parec", f"--server={self.servidor}", "--device=altavoces.monitor", "--format=s16le",
             f"--rate={TASA_SONIDO}", "--channels=2", "--raw", f"--latency-msec={latencia_ms}"],
            env=self.entorno, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def grabar(self):
        """Records what the speakers get from now on, in the background, until the answered
        recording is stopped (`Grabacion`)."""
        return Grabacion(self)

    def escuchar(self, segundos=1.0, ventana=0.05):
        """Records what the speakers get for `segundos` from now and answers the level of each
        `ventana` seconds of it."""
        por_ventana = int(TASA_SONIDO * ventana) * 4
        falta = int(segundos / ventana) * por_ventana
        grabador = self.grabador()
        datos = bytearray()
        limite = time.monotonic() + segundos + 10
        try:
            while len(datos) < falta:
                resto = limite - time.monotonic()
                if resto <= 0 or not select.select([grabador.stdout], [], [], resto)[0]:
                    raise AssertionError(f"la grabación de los altavoces no llegó a {segundos} s")
                trozo = os.read(grabador.stdout.fileno(), falta - len(datos))
                if not trozo:
                    raise AssertionError("la grabación de los altavoces terminó antes de tiempo")
                datos += trozo
        finally:
            grabador.kill()
            grabador.wait()
            grabador.stdout.close()
        return [_nivel(datos[i:i + por_ventana]) for i in range(0, falta, por_ventana)]

    def dejado_al_usuario(self):
        """What PulseAudio keeps in a home (its cookie, its folders) that has appeared in the
        invoking user's HOME since the server started: nothing, unless the test wrote there."""
        return sorted(_rastros_pulseaudio() - self._del_usuario)

    def escuchar_hasta(self, asentado, limite=30.0, segundos=1.0):
        """Records what the speakers get, `segundos` at a time, until `asentado(anterior, ultima)`
        holds on two recordings in a row (each the levels `escuchar` answers) or `limite`
        seconds have passed; answers the last one, for the caller to assert on. On a loaded
        machine the sound reaches the server late and a volume glides to its level for longer:
        one recording after a fixed pause catches it on its way, while a level that stays wrong
        still fails."""
        fin = time.monotonic() + limite
        anterior = self.escuchar(segundos)
        while True:
            ultima = self.escuchar(segundos)
            if asentado(anterior, ultima) or time.monotonic() >= fin:
                return ultima
            anterior = ultima

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.cerrar()

    def cerrar(self):
        terminar(self.proceso)


def hogar_con_altavoces(clase):
    """For a test class's setUpClass: a fresh home whose program plays to the test's own speakers,
    both closed with the class; answers (hogar, altavoces). Skips the class where PulseAudio is
    missing: make test installs it, except beside PipeWire's server, which it would replace."""
    if not shutil.which("pulseaudio"):
        raise unittest.SkipTest("sin PulseAudio en este equipo")
    hogar = clase.enterClassContext(Hogar())
    return hogar, clase.enterClassContext(Altavoces(hogar))


class Grabacion:
    """What the speakers get from its start until `parar()`: `datos`, 16-bit stereo samples at
    TASA_SONIDO, and `inicio`, the wall-clock time (time.time(), the page's Date.now() in
    seconds) of the first of them. A read comes after its samples, never before: the earliest
    start that any read allows is the one kept."""

    def __init__(self, altavoces):
        self.datos = bytearray()
        self.inicio = None
        self._proceso = altavoces.grabador(latencia_ms=10)
        self._hilo = threading.Thread(target=self._leer, daemon=True)
        self._hilo.start()

    def _leer(self):
        while True:
            trozo = os.read(self._proceso.stdout.fileno(), 65536)
            if not trozo:
                return
            self.datos += trozo
            inicio = time.time() - len(self.datos) / 4 / TASA_SONIDO
            self.inicio = inicio if self.inicio is None else min(self.inicio, inicio)

    def parar(self):
        if self._proceso.poll() is None:
            self._proceso.kill()
        self._proceso.wait()
        self._hilo.join(10)
        self._proceso.stdout.close()
        return self

    def mono(self, cada=1):
        """The recording as one channel (the mean of both) in full-scale units, one sample of
        every `cada` averaged into one (a plain low-pass before the lower rate)."""
        muestras = array.array("h")
        muestras.frombytes(bytes(self.datos[:len(self.datos) // 4 * 4]))
        paso = 2 * cada
        escala = 1 / (65536 * cada)
        return [sum(muestras[i:i + paso]) * escala for i in range(0, len(muestras) - paso + 1, paso)]

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.parar()


class ServidorMudo:
    """A loopback port that accepts connections and never answers: an image from it (an
    advertisement's) neither loads nor fails while the test looks."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(8)
        self.puerto = self.socket.getsockname()[1]
        self.conexiones = []
        threading.Thread(target=self._aceptar, daemon=True).start()

    def _aceptar(self):
        try:
            while True:
                self.conexiones.append(self.socket.accept()[0])
        except OSError:
            pass

    def cerrar(self):
        self.socket.close()
        for c in self.conexiones:
            c.close()


class ErrorWebDriver(Exception):
    pass


class Sesion:
    """A W3C WebDriver session on the program started by WebKitWebDriver."""

    def __init__(self, pantalla, hogar, programa, args=(), registro=None, objetivo=None):
        """`args`: the program's command line. `registro`: a file that gets the standard error of
        WebKitWebDriver and of the program it starts (the program's own log lines); by default it
        is dropped. `objetivo`: the inspector address ("127.0.0.1:port") of a program already
        running, to attach to it instead of starting one (`ProgramaInspeccionado`)."""
        self.id = None
        # The free port is chosen before the driver binds it: another test's server or driver
        # may take it first, and then the driver ends at once, or that other process would answer
        # on the port. The session is made only with a driver that holds every socket listening
        # on its port; otherwise another driver is started on another port.
        for intento in range(3):
            self.puerto = puerto_libre()
            orden = ["WebKitWebDriver", f"--port={self.puerto}"] + ([f"--target={objetivo}"] if objetivo else [])
            salida = open(registro, "ab") if registro else subprocess.DEVNULL
            try:
                self.driver = subprocess.Popen(orden, env=hogar.entorno(pantalla.display),
                                               stdout=subprocess.DEVNULL, stderr=salida)
            finally:
                if registro:
                    salida.close()
            try:
                tomado = self._puerto_tomado()
            except BaseException:
                terminar(self.driver)
                raise
            if tomado:
                break
            terminar(self.driver)
        else:
            raise AssertionError("WebKitWebDriver no tomó su puerto tres veces seguidas")
        opciones = {"timeouts": {"script": 60000}}
        if not objetivo:
            opciones["webkitgtk:browserOptions"] = {"binary": programa, "args": list(args)}
        try:
            self.id = self._pedir("POST", "/session", {"capabilities": {"alwaysMatch": opciones}})["sessionId"]
        except BaseException:
            terminar(self.driver)
            raise

    def _puerto_tomado(self):
        """Whether the driver just started listens on its port, alone, and answers there."""
        def decidido():
            if self.driver.poll() is not None:
                return "terminó"
            propio = puerto_propio(self.driver.pid, self.puerto)
            return None if propio is None else ("propio" if propio else "ajeno")
        if esperar(decidido, 15, 0.05, "WebKitWebDriver en su puerto") != "propio":
            return False
        esperar(lambda: self._vivo() or self.driver.poll() is not None, 15, que="WebKitWebDriver")
        return self.driver.poll() is None

    def _vivo(self):
        try:
            self._pedir("GET", "/status", sesion=False)
            return True
        except Exception:
            return False

    def _pedir(self, metodo, ruta, cuerpo=None, sesion=False):
        url = f"http://127.0.0.1:{self.puerto}" + (f"/session/{self.id}" if sesion else "") + ruta
        datos = json.dumps(cuerpo).encode() if cuerpo is not None else None
        req = urllib.request.Request(url, data=datos, method=metodo,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=120) as r:
                return json.loads(r.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            cuerpo = json.loads(e.read() or b"{}").get("value", {})
            raise ErrorWebDriver(f"{cuerpo.get('error')}: {cuerpo.get('message')}") from None

    def ejecutar(self, script, *args):
        return self._pedir("POST", "/execute/sync", {"script": script, "args": list(args)}, sesion=True)

    def ejecutar_async(self, script, *args):
        return self._pedir("POST", "/execute/async", {"script": script, "args": list(args)}, sesion=True)

    def pulsar(self, *valores):
        """Presses and releases each key in turn, as the keyboard would, to the focused window
        (letters as themselves, special keys by the constants above)."""
        acciones = []
        for v in valores:
            acciones += [{"type": "keyDown", "value": v}, {"type": "keyUp", "value": v}]
        return self._pedir("POST", "/actions", {"actions": [{"type": "key", "id": "teclado", "actions": acciones}]},
                           sesion=True)

    def pulsar_con(self, modificador, tecla):
        """Presses `tecla` while holding `modificador` (MAYUSCULAS + TAB goes back)."""
        acciones = [{"type": "keyDown", "value": modificador}, {"type": "keyDown", "value": tecla},
                    {"type": "keyUp", "value": tecla}, {"type": "keyUp", "value": modificador}]
        return self._pedir("POST", "/actions", {"actions": [{"type": "key", "id": "teclado", "actions": acciones}]},
                           sesion=True)

    def invocar(self, cmd, args=None):
        """Calls a command through the page's bridge; returns {ok, value|error}, the error as the
        command's text (a failure with a code or without a verdict rejects with an Error whose
        message is that text)."""
        return self.ejecutar_async(
            """const [cmd, args, listo] = arguments;
               window.__rk.invoke(cmd, args).then(v => listo({ok: true, value: v}),
                 e => listo({ok: false, error: e instanceof Error ? e.message : String(e)}));""",
            cmd, args or {})

    def captura_vista(self):
        """The web view's own rendering as base64 PNG (WebDriver's screenshot). Without a GPU
        the view paints on the CPU, and WebKit answers a screenshot only after its next paint:
        an idle page never paints again, so a short, invisible animation is started first."""
        self.ejecutar(
            """const e = document.createElement('div');
               e.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;opacity:0.01;'
                 + 'pointer-events:none;animation:rk-captura 0.1s linear 30';
               const k = document.createElement('style');
               k.textContent = '@keyframes rk-captura { to { transform: translateX(1px) } }';
               document.head.append(k);
               document.body.append(e);
               setTimeout(() => { e.remove(); k.remove(); }, 3000);""")
        return self._pedir("GET", "/screenshot", sesion=True)

    def guardar_vista(self, nombre):
        """Saves the web view's rendering (captura_vista) to the artifacts folder; answers its path."""
        os.makedirs(ARTEFACTOS, exist_ok=True)
        ruta = os.path.join(ARTEFACTOS, nombre)
        with open(ruta, "wb") as f:
            f.write(base64.b64decode(self.captura_vista()))
        return ruta

    def url(self):
        return self._pedir("GET", "/url", sesion=True)

    def ir(self, ruta):
        """Loads a page of the program's own origin, e.g. "/pruebas-e2e/reproductor.html"."""
        origen = self.url().split("://", 1)
        anfitrion = origen[1].split("/", 1)[0]
        return self._pedir("POST", "/url", {"url": f"{origen[0]}://{anfitrion}{ruta}"}, sesion=True)

    def titulo(self):
        return self._pedir("GET", "/title", sesion=True)

    def ventanas(self):
        return self._pedir("GET", "/window/handles", sesion=True)

    def cambiar_a(self, handle):
        return self._pedir("POST", "/window", {"handle": handle}, sesion=True)

    def buscar(self, css):
        r = self._pedir("POST", "/element", {"using": "css selector", "value": css}, sesion=True)
        return next(iter(r.values()))

    def clic(self, elemento):
        return self._pedir("POST", f"/element/{elemento}/click", {}, sesion=True)

    def clic_boton(self, texto):
        """Clicks, from script, the first button whose text is `texto`; False when there is none."""
        return self.ejecutar(
            """const [texto] = arguments;
               const b = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === texto);
               if (!b) return false;
               b.click();
               return true;""", texto)

    def teclas(self, elemento, texto):
        return self._pedir("POST", f"/element/{elemento}/value", {"text": texto}, sesion=True)

    def reemplazar(self, css, texto):
        """Replaces what a field holds with `texto` by keys alone (End, Backspace, then the text).
        WebDriver's clear sets the value from script, which a controlled React field does not
        see: the next render puts the old text back under the typed one."""
        campo = self.buscar(css)
        largo = len(self.ejecutar("return document.querySelector(arguments[0]).value", css) or "")
        self.teclas(campo, "\ue010" + "\ue003" * largo + texto)
        esperar(lambda: self.ejecutar("return document.querySelector(arguments[0]).value === arguments[1]",
                                      css, texto), 10, 0.1, f"el campo {css} con {texto!r}")

    def esperar_script(self, script, limite=20.0, que="script"):
        def intento():
            try:
                return self.ejecutar(script)
            except ErrorWebDriver:  # the page may be reloading
                return None
        return esperar(intento, limite, 0.2, que)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.cerrar()

    def cerrar(self):
        try:
            self._pedir("DELETE", "", sesion=True)
        except Exception:
            pass
        self.driver.terminate()
        try:
            self.driver.wait(10)
        except subprocess.TimeoutExpired:
            self.driver.kill()


def _abrir_hasta(pantalla, hogar, programa, script, limite, que, args=(), registro=None):
    """The program in a WebDriver session once `script` answers true (closed when it never does)."""
    sesion = Sesion(pantalla, hogar, programa or PROGRAMA, args, registro)
    try:
        sesion.esperar_script(script, limite, que)
    except BaseException:
        sesion.cerrar()
        raise
    return sesion


def abrir(pantalla, hogar, listo="#pantalla-cantarel, #pantalla-entrar", limite=20, que="la página lista",
          programa=None, args=(), registro=None):
    """The real program in a WebDriver session, answered once the page shows one of the
    screens `listo` names (closed again when it never does). `args` go on its command line
    (only the test variant, PROGRAMA_SERVICIOS, reads any); `registro`, a file that gets the
    program's log (its standard error, the page's console included)."""
    return _abrir_hasta(pantalla, hogar, programa, f"return !!document.querySelector({json.dumps(listo)})",
                        limite, que, args, registro)


def abrir_modulo(pantalla, hogar, programa=None):
    """The program in a WebDriver session once the page's module has installed the bridge,
    whatever screen it shows (closed again when it never does)."""
    return _abrir_hasta(pantalla, hogar, programa, "return !!window.__rk", 20, "el módulo de la página")


def arrancar_directo(pantalla, hogar, programa=None, cerrar_estandar=False):
    """Starts the program as a desktop would, without WebDriver."""
    programa = programa or PROGRAMA
    if cerrar_estandar:
        return subprocess.Popen(["sh", "-c", 'exec "$0" <&- >&- 2>&-', programa],
                                env=hogar.entorno(pantalla.display))
    return subprocess.Popen([programa], env=hogar.entorno(pantalla.display),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def centro_abrir(sesion, seccion=None):
    """Opens the settings screen with M, as the operator does, and then the section
    `seccion` (its navigation id after aj-nav-) when given."""
    sesion.pulsar("m")
    sesion.esperar_script("return !!document.querySelector('#vista-ajustes')", 30, "el Centro de control")
    if seccion:
        sesion.clic(sesion.buscar(f"#aj-nav-{seccion}"))


def skin_elegir(sesion, skin):
    """Chooses a skin in the settings screen (opened with M), waits until it is saved and
    goes back to the jukebox with Escape."""
    centro_abrir(sesion, "skins")
    sesion.clic(sesion.buscar(f"#aj-skin-{skin}"))
    sesion.esperar_script(f"return document.querySelector('#aj-skin-{skin}').getAttribute('aria-pressed') === 'true'",
                          10, "el skin guardado")
    sesion.pulsar(ESCAPE)


def ventana_tamano(pantalla, sesion, ancho, alto):
    """Resizes the program's window and waits until the page has the new size."""
    wid = ventana_x(pantalla)
    pantalla.x("xdotool", "windowsize", "--sync", wid, str(ancho), str(alto), comprobar=False)
    esperar(lambda: sesion.ejecutar("return [innerWidth, innerHeight]") == [ancho, alto], 10, 0.2,
            f"la ventana de {ancho} x {alto}")


def ventana_captura(pantalla, nombre, pausa=1.2):
    """Saves the program's window to the artifacts folder, after `pausa` seconds (the web view
    paints a moment after the page changes); answers the file."""
    time.sleep(pausa)
    os.makedirs(ARTEFACTOS, exist_ok=True)
    ruta = os.path.join(ARTEFACTOS, nombre)
    pantalla.x("import", "-window", ventana_x(pantalla), ruta)
    return ruta


def fraccion_color(ruta, color, tolerancia="3%"):
    """The share (0 to 1) of a picture's pixels of this colour ("#0d1b2a"), within the tolerance."""
    r = subprocess.run(["convert", ruta, "-alpha", "off", "-fuzz", tolerancia, "-transparent", color,
                        "-alpha", "extract", "-format", "%[fx:1-mean]", "info:"],
                       capture_output=True, text=True, timeout=60, check=True)
    return float(r.stdout)


def texto_ocr(ruta):
    """The Spanish text OCR reads in a picture, each run of white space as one space
    (tesseract-ocr-spa, which `make test` installs)."""
    # Read at twice the size: at a dialog's own size tesseract loses the last letters of a bold
    # title ("abri" for "abrir.").
    with tempfile.TemporaryDirectory() as carpeta:
        grande = os.path.join(carpeta, "grande.png")
        subprocess.run(["convert", ruta, "-resize", "200%", grande], timeout=60, check=True)
        # One thread: on a busy machine its OpenMP threads spin, and a page takes a minute, not a second.
        r = subprocess.run(["tesseract", grande, "-", "-l", "spa"], env={**os.environ, "OMP_THREAD_LIMIT": "1"},
                           capture_output=True, text=True, timeout=120, check=True)
    return " ".join(r.stdout.split())


def esperar_fin(pid, limite=15.0, que="el fin del proceso"):
    """Waits until the process is gone, or left a zombie for its parent to reap."""
    def terminado():
        try:
            with open(f"/proc/{pid}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "Z"
        except (FileNotFoundError, ProcessLookupError):
            # reaped between the open and the read: gone all the same
            return True
    esperar(terminado, limite, 0.2, que)


def terminar(proceso, limite=10):
    """Asks a child process to end, kills it when it does not within the limit, and reaps it."""
    if proceso.poll() is not None:
        return
    proceso.terminate()
    try:
        proceso.wait(limite)
    except subprocess.TimeoutExpired:
        proceso.kill()
        proceso.wait()


def arbol(pid):
    """A process and all its descendants."""
    hijos = {}
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/stat") as f:
                hijos.setdefault(int(f.read().rsplit(")", 1)[1].split()[1]), []).append(int(d))
        except (OSError, IndexError, ValueError):
            continue
    todos, pendientes = [], [pid]
    while pendientes:
        p = pendientes.pop()
        todos.append(p)
        pendientes.extend(hijos.get(p, []))
    return todos


def comm_y_padre(pid):
    """(command name, parent's pid) of a process, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            antes, despues = f.read().rsplit(")", 1)
        return antes.split("(", 1)[1], int(despues.split()[1])
    except (OSError, IndexError, ValueError):
        return None


def proceso_ventana(pid):
    """The window's process of the program at or below `pid` (the program's own pid, or that of
    the WebKitWebDriver that started it), or None. The program is a small parent that runs the
    window (rukcantarel_ventana) as its child and starts it again after a fault; a program
    started without that parent (the test variants) is its own window's process."""
    datos = {p: comm_y_padre(p) for p in arbol(pid)}
    nuestros = [p for p, d in datos.items() if d and d[0].startswith("rukcantarel")]
    for p in nuestros:
        if datos[p][1] in nuestros:
            return p
    return nuestros[0] if nuestros else None


def procesos_web(pid):
    """The WebKitWebProcess processes below a process (its pages' web processes)."""
    web = []
    for p in arbol(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                if f.read().startswith("WebKitWebProces"):
                    web.append(p)
        except OSError:
            pass
    return web


class ProgramaInspeccionado:
    """The real program started as a desktop would, with WebKit's inspector server on a loopback
    port, so that WebDriver sessions attach to it (WebKitWebDriver --target). A session ends
    when the page's web process is lost, or the window's process, which the program (a small
    parent) starts again after a fault; a new one attaches to the same program and sees the page
    that came back. `proceso` is that parent: the window's process and the web processes are
    below it. `registro` gets the program's standard error; `args` go on its command line (only
    the test variant, PROGRAMA_SERVICIOS, reads any, and runs without the parent)."""

    def __init__(self, pantalla, hogar, programa=None, registro=None, args=()):
        self.pantalla, self.hogar = pantalla, hogar
        self.objetivo = f"127.0.0.1:{puerto_libre()}"
        self.registro = registro
        entorno = hogar.entorno(pantalla.display)
        entorno["WEBKIT_INSPECTOR_SERVER"] = self.objetivo
        salida = open(registro, "ab") if registro else subprocess.DEVNULL
        try:
            self.proceso = subprocess.Popen([programa or PROGRAMA, *args], env=entorno, stdout=subprocess.DEVNULL,
                                            stderr=salida)
        finally:
            if registro:
                salida.close()
        self._sesion = None

    def sesion(self, limite=30.0):
        """A session on the program (the one still open, else a new one, tried until the
        program's inspector answers)."""
        if self._sesion:
            try:
                self._sesion.ejecutar("return 1")
                return self._sesion
            except ErrorWebDriver:
                self._sesion.cerrar()
                self._sesion = None

        def intento():
            if self.proceso.poll() is not None:
                raise AssertionError(f"el programa terminó con {self.proceso.returncode}")
            try:
                return Sesion(self.pantalla, self.hogar, None, objetivo=self.objetivo)
            except (ErrorWebDriver, AssertionError, OSError):
                return None
        self._sesion = esperar(intento, limite, 0.5, "una sesión de WebDriver en el programa")
        return self._sesion

    def leer(self, guion):
        """What `guion` returns in the page, or None while the page is being loaded again."""
        try:
            return self.sesion().ejecutar(guion)
        except ErrorWebDriver:
            return None

    def procesos_web(self):
        return procesos_web(self.proceso.pid)

    def matar(self):
        """kill -9 of the whole program: nothing of its own runs after it."""
        os.kill(self.proceso.pid, signal.SIGKILL)
        self.proceso.wait(10)
        self.cerrar()

    def matar_paginas(self, esperar_idas=True):
        """kill -9 of the program's web processes, as a crash or the kernel would; answers the
        moment of the kill, once they are gone unless told not to wait."""
        web = self.procesos_web()
        if not web:
            raise AssertionError("el programa no tiene proceso web")
        for pid in web:
            os.kill(pid, signal.SIGKILL)
        muerte = time.monotonic()
        if esperar_idas:
            esperar(lambda: not set(web) & set(self.procesos_web()), 10, 0.05, "el proceso web muerto")
        return muerte

    def matar_paginas_al_nacer(self, senal=signal.SIGKILL, tras=0.0):
        """kill -9 of the program's web processes, then `senal` to the web process that takes their
        place, `tras` seconds after it appears (it is looked for every few milliseconds): with
        SIGKILL within 0.1 s it dies as it starts, with SIGSTOP it hangs. Answers its pids."""
        viejos = set(self.procesos_web())
        if not viejos:
            raise AssertionError("el programa no tiene proceso web")
        for pid in viejos:
            os.kill(pid, signal.SIGKILL)
        nuevos = esperar(lambda: set(self.procesos_web()) - viejos, 60, 0.002, "el proceso web nuevo")
        time.sleep(tras)
        for pid in nuevos:
            os.kill(pid, senal)
        return nuevos

    def tumbar_ventana(self, senal=signal.SIGSEGV):
        """`senal` to the window's process, as a fault would end it (SIGSEGV: a crash). The
        parent starts the window again; answers the pid that died once the log says so (it needs
        `registro`)."""
        ventana = proceso_ventana(self.proceso.pid)
        if not ventana or ventana == self.proceso.pid:
            raise AssertionError("el programa no tiene proceso de ventana")
        vistas = self.log().count("se vuelve a abrir en")
        os.kill(ventana, senal)
        try:
            esperar_fin(ventana, 2, "el fin de la ventana")
        except AssertionError:
            # The JavaScript engine takes the first SIGSEGV or SIGBUS for a fault of its own
            # memory, finds none and puts the default back: the next one is a fault's end.
            os.kill(ventana, senal)
        esperar(lambda: self.log().count("se vuelve a abrir en") > vistas, 20, 0.05, "la vuelta de la ventana")
        return ventana

    def log(self):
        if not self.registro:
            return ""
        with open(self.registro, encoding="utf-8", errors="replace") as f:
            return f.read()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.cerrar()

    def cerrar(self):
        if self._sesion:
            self._sesion.cerrar()
        terminar(self.proceso)


def ventana_x(pantalla, titulo="RukCantarel", limite=20.0):
    """X id of the visible window with this exact title."""
    def buscar():
        salida = pantalla.x("xdotool", "search", "--onlyvisible", "--name", f"^{titulo}$", comprobar=False)
        ids = salida.split()
        return ids[0] if ids else None
    return esperar(buscar, limite, 0.2, f"la ventana {titulo}")


# When the last key went through tecla_x.
_ULTIMA_TECLA_X = [0.0]


def tecla_x(pantalla, tecla, titulo="RukCantarel", activar=True):
    """A key pressed on the X keyboard (an xdotool key name) to the program's window, focused
    first unless `activar` is false (then to whatever window holds the keyboard): what a coin
    acceptor wired as a keyboard sends. The window reads such a key before
    its page does; a WebDriver key goes to the page alone, as no acceptor's ever does. Keys
    come at least 0.4 s apart, as an acceptor's pulses do: a quicker one would be a bounce
    within the acceptor's interval (250 ms), which the window rightly drops, and a fast machine
    gets from one coin's notice to the next key in less than that."""
    time.sleep(max(0.0, _ULTIMA_TECLA_X[0] + 0.4 - time.monotonic()))
    if activar:
        pantalla.x("xdotool", "windowactivate", "--sync", ventana_x(pantalla, titulo), comprobar=False)
    pantalla.x("xdotool", "key", tecla)
    _ULTIMA_TECLA_X[0] = time.monotonic()


class _Falso:
    """A private fake of tests/fakes (a Node program) for one test: started with ephemeral
    ports, stopped with `cerrar()` or when this process ends (its standard input closes).
    `info` is the JSON line it announced; `control(...)` drives its control port."""

    PROGRAMA = ""
    NOMBRE = ""

    def __init__(self, *opciones, limite_control=30):
        self.limite_control = limite_control
        self.proceso = subprocess.Popen(["node", self.PROGRAMA, "--salir-con-stdin", *opciones],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        linea = self.proceso.stdout.readline()
        if not linea:
            raise AssertionError(f"{self.NOMBRE} no arrancó")
        self.info = json.loads(linea)
        self.ca = self.info["ca"]

    def control(self, metodo, ruta, cuerpo=None):
        try:
            return pedir_json(metodo, self.info["control_base"] + ruta, cuerpo, self.limite_control)
        except urllib.error.HTTPError as e:
            raise AssertionError(f"control {metodo} {ruta}: {e.code} {e.read().decode()}") from None

    def reiniciar(self):
        return self.control("POST", "/reiniciar")

    def sembrar(self, **datos):
        return self.control("POST", "/sembrar", datos)

    def regla(self, **regla):
        return self.control("POST", "/reglas", regla)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.cerrar()

    def cerrar(self):
        if self.proceso.poll() is None:
            self.proceso.stdin.close()
            try:
                self.proceso.wait(10)
            except subprocess.TimeoutExpired:
                self.proceso.kill()
                self.proceso.wait()
        self.proceso.stdout.close()


_FAKES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fakes")


class CuentaFalsa(_Falso):
    """A private fake account server (tests/fakes/servidor_cuenta.mjs) for one test.

    `base` / `base_https` are the service's addresses, `ca` the file of the CA that signed
    its certificate; `control(...)` drives its control port (see tests/fakes/README.md). It
    refuses request ids that are not version-4 UUIDs, as a server that checks them does: the
    page makes no other kind."""

    PROGRAMA = os.path.join(_FAKES, "servidor_cuenta.mjs")
    NOMBRE = "la cuenta falsa"

    def __init__(self, *opciones, limite_control=30):
        super().__init__("--solicitudes-v4", *opciones, limite_control=limite_control)
        self.base = self.info["base"]
        self.base_https = self.info["base_https"]

    def api(self, metodo, ruta, cuerpo=None):
        """A request to the service itself, as the program would send it."""
        return pedir_json(metodo, self.base + ruta, cuerpo)

    def registro(self, ruta=""):
        return self.control("GET", "/registro" + (f"?ruta={ruta}" if ruta else ""))

    def cuenta(self, usuario="bar"):
        """An account as the server holds it now (balance, favourites, blocked songs…)."""
        return next(c for c in self.control("GET", "/estado")["cuentas"] if c["usuario"] == usuario)

    def cobros_por_ruta(self):
        """The request ids of the charges the server received, by song path."""
        por_ruta = {}
        for r in self.registro("/api/cantarel/credito"):
            if r["metodo"] == "POST":
                c = json.loads(r["cuerpo"])
                por_ruta.setdefault(c["t"], set()).add(c["solicitud"])
        return por_ruta



def ajustes_cuenta(falsa, usuario="bar", **mas):
    """Settings of the jukebox on that account of the fake account server (its fixed token),
    with no idle cover and the badge on the balance, and `mas` over them. `falsa` may also be a
    server's address, for a server that is not there."""
    servidor = falsa if isinstance(falsa, str) else falsa.base
    return {"fuente": "servidor", "servidor": servidor, "token": f"token-{usuario}", "usuario": usuario,
            "portadaReposoSegundos": 0, "precioDuracionSegundos": 0, **mas}


class TeclasDelCliente:
    """What a guest does at the jukebox of `self.programa` with keys, each through its
    confirmation. The test class reads the jukebox with `self.esperar(condicion, que)`, whose
    reading has `dialogo` (guion_rockola's)."""

    def tocar_la_elegida(self):
        """Plays the chosen song."""
        s = self.programa.sesion()
        s.pulsar(ENTER)
        self.esperar(lambda e: e["dialogo"] == "Reproducir canción", "la confirmación")
        s.pulsar(TAB, ENTER)

    def encolar_la_siguiente(self):
        """Moves down a song and queues it."""
        s = self.programa.sesion()
        s.pulsar(ABAJO, "q")
        self.esperar(lambda e: e["dialogo"] == "Añadir a la cola", "la confirmación de la cola")
        s.pulsar(TAB, ENTER)
        self.esperar(lambda e: e["dialogo"] is None, "la confirmación cerrada")


class PruebaConCuenta(unittest.TestCase):
    """A test of the jukebox on the bar's account of a private fake account server (100 credits,
    4 per coin), whose catalogue holds CATALOGO, in a fresh home."""

    CATALOGO = {"n": 4, "videos": 0, "segundos": 60}

    def setUp(self):
        self.falsa = CuentaFalsa()
        self.addCleanup(self.falsa.cerrar)
        self.falsa.sembrar(catalogo=self.CATALOGO)
        self.hogar = Hogar()
        self.addCleanup(self.hogar.borrar)

    def vincular(self, usuario="bar", **mas):
        """Writes ajustes_cuenta to the test's home."""
        self.hogar.ajustes_escribir(ajustes_cuenta(self.falsa, usuario, **mas))

    def entradas(self):
        """The coins sent to the fake account server, in order: a coin sent again (a page lost
        before it heard the answer) shows again under the same request id."""
        return [json.loads(r["cuerpo"]) for r in self.falsa.registro("/api/cantarel/entrada") if r["metodo"] == "POST"]


# Run in the page: the jukebox and its player as the tests of a fall read them: the queue's
# titles (cola), the song (actual), whether it sounds (sonando), is being made ready
# (preparando) or failed (error), the strip of the first screen (primerAviso) and the notice of
# a page that came back (recuperacion).
ESTADO_REPRODUCTOR = guion_rockola("""if (!r || !m) return null;
            return {cola: e.cola.map((p) => p.titulo), actual: e.actual && e.actual.titulo,
                    sonando: e.sonando && !m.paused, preparando: e.preparando, error: e.error,
                    primerAviso: texto('.kv-aviso-archivos-apartados'),
                    recuperacion: texto('.kv-aviso-recuperacion')};""")

# What the first screen's strip says when the song and its queue came back after a fall.
SIGUIO_DONDE_IBA = "y también la cola de canciones: la música siguió donde iba."


class PruebaTrasCaida(TeclasDelCliente, PruebaConCuenta):
    """A fall of the jukebox on the bar's account (PruebaConCuenta), volume 0.3: `programa` is the
    real program started as a desktop would (ProgramaInspeccionado, its log in the home's
    programa.log) on the display the class names (`pantalla`, the module's), read with
    ESTADO_REPRODUCTOR."""

    pantalla = None

    def setUp(self):
        super().setUp()
        self.vincular(volumen=0.3)
        self.programa = ProgramaInspeccionado(self.pantalla, self.hogar,
                                              registro=os.path.join(self.hogar.raiz, "programa.log"))
        self.addCleanup(self.programa.cerrar)

    def estado(self):
        return self.programa.leer(ESTADO_REPRODUCTOR)

    def esperar(self, condicion, que, limite=60):
        return esperar_estado(self.estado, condicion, limite, 0.1, que)

    def esperar_disco(self, condicion, que, limite=30):
        """What the disk holds of the session (Hogar.sesion_en_disco) once `condicion` holds on it."""
        return esperar_estado(self.hogar.sesion_en_disco, condicion, limite, 0.1, que)

    def tocar_la_primera(self):
        """A guest plays the chosen song once the jukebox shows its balance; answers the reading
        of the song sounding."""
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", 90)
        self.tocar_la_elegida()
        return self.esperar(lambda e: e["dialogo"] is None and e["sonando"] and not e["preparando"],
                            "la primera sonando")


# Run in the page: the jukebox with its passing notice (aviso), as the coin tests read it.
ESTADO_MONEDERO = guion_rockola("return {aviso: texto('.kv-aviso')};")


class PruebaMonedero(PruebaConCuenta):
    """A coin acceptor's test on the bar's account (PruebaConCuenta), on the display the class
    names (`pantalla`, the module's): `programa` is the real program once `arrancar` started it,
    `registro` the file of its log, `lista` its list of kept coins (monedas.json)."""

    pantalla = None

    def setUp(self):
        super().setUp()
        self.registro = os.path.join(self.hogar.raiz, "programa.log")
        self.lista = os.path.join(self.hogar.config_programa(), "monedas.json")
        self.programa = None

    def arrancar(self, programa=None, args=()):
        """Starts the program as a desktop would (ProgramaInspeccionado), closed when the test ends."""
        self.programa = ProgramaInspeccionado(self.pantalla, self.hogar, programa, self.registro, args)
        self.addCleanup(self.programa.cerrar)
        return self.programa

    def esperar(self, condicion, que, guion=ESTADO_MONEDERO, limite=60):
        """Reads `guion` in the program's page until `condicion` holds on it; answers that reading."""
        return esperar_estado(lambda: self.programa.leer(guion), condicion, limite, 0.1, que)

    def _lista_leer(self):
        """The list's request ids; [] without the file, None while it does not read."""
        try:
            with open(self.lista) as f:
                return [m["solicitud"] for m in json.load(f)]
        except FileNotFoundError:
            return []
        except (OSError, ValueError, TypeError, KeyError):
            return None

    def en_disco(self, n=None, limite=20):
        """The request ids of the coins in the list, in order ([] without the file). With `n`,
        waits until the list holds n coins; a timeout says what the list held last."""
        que = f"{n} monedas en {self.lista}" if n is not None else f"{self.lista} legible"
        return esperar_estado(lambda: [self._lista_leer()],
                              lambda v: v[0] is not None and (n is None or len(v[0]) == n), limite, 0.05, que)[0]


class PruebaMonederoConEspera(PruebaMonedero):
    """A coin acceptor's test whose waits are short: acceptor 1 on C, and the test variant of the
    program (PROGRAMA_SERVICIOS) whose first wait of an account after a coin got no verdict is
    ESPERA_MONEDAS_MS, so a few seconds of a fake's rule stand for minutes in a bar."""

    ESPERA_MONEDAS_MS = 500

    def setUp(self):
        super().setUp()
        self.vincular(teclado={"asignaciones": {"monedero1": "KeyC"}})

    def arrancar(self, saldo=100):
        """Starts the program and waits for the jukebox with the account's balance; its notices
        are kept in window.__avisos from then on."""
        super().arrancar(PROGRAMA_SERVICIOS, ("--espera-monedas", str(self.ESPERA_MONEDAS_MS)))
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == f"{saldo} créditos", "la rockola con su saldo",
                     limite=90)
        self.programa.sesion().ejecutar(OBSERVAR_AVISOS)

    def monedas(self, n):
        """n pulses of the acceptor, farther apart than its interval."""
        for _ in range(n):
            tecla_x(self.pantalla, "c")
            time.sleep(0.4)

    def envios(self, solicitud):
        """How many times the server was sent that coin."""
        return sum(1 for e in self.entradas() if e["solicitud"] == solicitud)


class PortadasFalsas(_Falso):
    """A private fake of the cover services (tests/fakes/servidor_portadas.mjs) for one test:
    Wikidata, Commons, MusicBrainz, the Cover Art Archive and the Internet Archive on loopback
    under their real host names. `argumentos()` is what the test variant of the program
    (PROGRAMA_SERVICIOS) takes to reach it: its CA and a CONNECT_TO route per host."""

    PROGRAMA = os.path.join(_FAKES, "servidor_portadas.mjs")
    NOMBRE = "el servicio de portadas falso"

    def argumentos(self):
        args = ["--ca", self.ca]
        for ruta in self.info["conectar_a"]:
            args += ["--conectar", ruta]
        return args

    def registro(self, anfitrion="", ruta=""):
        consulta = urllib.parse.urlencode({"anfitrion": anfitrion, "ruta": ruta})
        return self.control("GET", "/registro?" + consulta)


class ActualizacionesFalsas(_Falso):
    """A private fake update server (tests/fakes/servidor_actualizaciones.mjs) for one test, on
    loopback under the program's real update host, signing its offers with a key made at its
    start. `argumentos()` is what the test variant of the program (PROGRAMA_SERVICIOS) takes to
    reach it and trust its offers: its CA, the CONNECT_TO route and the public key. Put them
    before another fake's, whose catch-all routes would otherwise take the update host."""

    PROGRAMA = os.path.join(_FAKES, "servidor_actualizaciones.mjs")
    NOMBRE = "el servidor de actualizaciones falso"

    def argumentos(self):
        args = ["--ca", self.ca, "--clave-firma", self.info["clave_publica"]]
        for ruta in self.info["conectar_a"]:
            args += ["--conectar", ruta]
        return args

    def oferta(self, **datos):
        """Sets the offer (and makes its package); answers {oferta, paquetes}."""
        return self.control("POST", "/oferta", datos)

    def registro(self, ruta=""):
        return self.control("GET", "/registro?" + urllib.parse.urlencode({"ruta": ruta}))
