"""Headless Chromium for the page's browser tests, on a network of loopback alone.

`red_solo_loopback()` moves this test process (and everything it starts afterwards) into a
network namespace of its own where only the loopback interface exists, so no packet of a
test, WebRTC's included, can reach another address. It needs root, as the tests run."""
import ctypes
import os
import shutil
import subprocess
import tempfile

import arnes

CLONE_NEWNET = 0x40000000

BANDERAS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream",
    # With loopback as the only interface, peer connections need loopback candidates.
    "--allow-loopback-in-peer-connection",
    "--autoplay-policy=no-user-gesture-required",
    "--window-size=1280,800",
]

WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web")


def red_solo_loopback():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNET) != 0:
        raise OSError(ctypes.get_errno(), "no se pudo crear la red privada de la prueba")
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


def pagina_con_pruebas():
    """The page built with its test-only pages (web/pruebas-e2e): the build's own copy under
    CTest, else a fresh build in a temporary folder. Answers (folder, whether it is temporary)."""
    hecha = os.environ.get("RUK_WEB_PRUEBAS_DIST")
    if hecha and os.path.isfile(os.path.join(hecha, "pruebas-e2e", "videollamadas.html")):
        return os.path.abspath(hecha), False
    destino = tempfile.mkdtemp(prefix="ruk-pagina-")
    entorno = dict(os.environ, RUK_WEB_PRUEBAS="1", RUK_WEB_OUT=destino)
    subprocess.run(["npx", "vite", "build", "--logLevel", "error"], cwd=WEB, env=entorno, check=True,
                   timeout=300, stdout=subprocess.DEVNULL)
    return destino, True


class Controlador:
    """One chromedriver for the whole module."""

    def __init__(self):
        self.puerto = arnes.puerto_libre()
        self.proceso = subprocess.Popen(["chromedriver", f"--port={self.puerto}"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def cerrar(self):
        arnes.terminar(self.proceso)


class SesionChromium(arnes.Sesion):
    """A W3C session on a fresh Chromium profile (the WebDriver calls are the harness's)."""

    def __init__(self, controlador):
        self.puerto = controlador.puerto
        self.driver = None
        self.perfil = tempfile.mkdtemp(prefix="ruk-chromium-")
        arnes.esperar(self._vivo, 15, que="chromedriver")
        cap = {"capabilities": {"alwaysMatch": {
            "browserName": "chrome",
            "goog:chromeOptions": {"binary": shutil.which("chromium") or "/usr/bin/chromium",
                                   "args": BANDERAS + [f"--user-data-dir={self.perfil}"]},
            "timeouts": {"script": 60000}}}}
        self.id = self._pedir("POST", "/session", cap)["sessionId"]

    def ir(self, url):
        return self._pedir("POST", "/url", {"url": url}, sesion=True)

    def buscar_xpath(self, xpath):
        r = self._pedir("POST", "/element", {"using": "xpath", "value": xpath}, sesion=True)
        return next(iter(r.values()))

    def boton(self, texto):
        """The button whose visible text or label is exactly this."""
        return self.buscar_xpath(
            f'//button[normalize-space(.)="{texto}" or @aria-label="{texto}"]')

    def escribir(self, css, texto):
        self.teclas(self.buscar(css), texto)

    def cerrar(self):
        try:
            self._pedir("DELETE", "", sesion=True)
        except Exception:
            pass
        shutil.rmtree(self.perfil, ignore_errors=True)
