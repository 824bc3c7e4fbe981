"""What the benchmark scripts share: where the build and the programs are, the end-to-end
harness (tests/e2e/arnes.py: display, home, WebDriver session, fake account server),
percentiles, the /proc readings of a process tree, and the scan benchmark's libraries.

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
    import banco  # noqa: E402
    programa = banco.programa("src", "app", "rukcantarel")
    with banco.arnes.Pantalla() as pantalla, banco.arnes.Hogar() as hogar:
        ...
"""
import os
import shutil
import subprocess
import sys
import time

RAIZ = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(RAIZ, "tests", "e2e"))
import arnes  # noqa: E402,F401  (handed on to the scripts)

# The build folder: the first argument of every script, else build/ of this checkout.
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(RAIZ, "build"))
# Where the benchmarks keep their generated libraries between runs.
DATOS_ESCANEO = os.environ.get("RK_BENCH_ESCANEO", "/var/tmp/rk-bench-bibliotecas")


def programa(*partes, construir=None):
    """A program of the build; when missing, built first (`construir`: its CMake target) or
    the script stops and says to run make build."""
    ruta = os.path.join(BUILD, *partes)
    if not os.path.exists(ruta):
        if not construir:
            raise SystemExit(f"falta {ruta}: corre make build")
        subprocess.run(["cmake", "--build", BUILD, "--target", construir], check=True)
    return ruta


def cache_guardada(hogar):
    """Points the home's cache at a folder kept between runs (the home's removal leaves it), so
    that the covers and karaoke extractions of a library's first scan are not made again."""
    hogar.cache = os.path.join(DATOS_ESCANEO, "cache-pagina")
    os.makedirs(hogar.cache, exist_ok=True)


def bibliotecas_preparar():
    """The benchmark libraries of 10,000 and 100,000 distinct files (made once, then kept)."""
    subprocess.run(["bash", os.path.join(RAIZ, "bench", "escaneo", "preparar_biblioteca.sh")],
                   env={**os.environ, "BUILD": BUILD, "RK_BENCH_ESCANEO": DATOS_ESCANEO}, check=True)


def biblioteca(n):
    """The folder of the benchmark library of n files (10,000 or 100,000)."""
    return os.path.join(DATOS_ESCANEO, f"biblioteca{n // 1000}k")


def guion_carga(despues):
    """A WebDriver script that times the root view's own catalogue load (`cargar`) from the
    call: `d` (the view's state before), `t0`, `ok` and `tEstado` (the promise answered) are
    set for `despues`, the JavaScript that follows and ends with listo({...})."""
    return """
const listo = arguments[0];
(async () => {
  const d = window.__rkCatalogo;
  const t0 = performance.now();
  const ok = await d.cargar(false);
  const tEstado = performance.now() - t0;
""" + despues + """})().catch((e) => listo({error: String(e)}));
"""


def esperar_catalogo(sesion, limite):
    """Waits for the page, then for its first catalogue load with tracks; answers the seconds
    of the latter."""
    sesion.esperar_script("return !!window.__rkCatalogo", que="la página")
    t = time.time()
    sesion.esperar_script("const c = window.__rkCatalogo; return c && !c.cargando && c.pistas.length > 0",
                          limite=limite, que="la primera carga")
    return time.time() - t


def maquina():
    """Processors and load, printed beside figures taken on a shared machine."""
    return f"{os.cpu_count()} procesadores, carga {os.getloadavg()[0]:.1f}"


def nginx_programa():
    """nginx, installed first when missing (only for the benchmarks that run it beside us)."""
    for ruta in (shutil.which("nginx"), "/usr/sbin/nginx"):
        if ruta and os.access(ruta, os.X_OK):
            return ruta
    print("Instalando nginx (solo para esta medición)")
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run([*sudo, "apt-get", "install", "-y", "-qq", "--no-install-recommends", "nginx"],
                   env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"}, check=True,
                   stdout=subprocess.DEVNULL)
    return shutil.which("nginx") or "/usr/sbin/nginx"


# A loopback port free at the time of asking.
puerto_libre = arnes.puerto_libre


def percentil(valores, p):
    """The p-th percentile (0-100) by nearest rank on the sorted values."""
    v = sorted(valores)
    return v[min(len(v) - 1, int(round(p / 100 * (len(v) - 1))))]


def _estado(pid):
    """Fields of /proc/PID/stat after the command name."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()


# A process and all its descendants.
arbol = arnes.arbol


def cpu_segundos(pid):
    """User and system CPU time used so far by the process and its descendants."""
    total = 0
    for p in arbol(pid):
        try:
            campos = _estado(p)
            total += int(campos[11]) + int(campos[12])
        except (OSError, IndexError, ValueError):
            pass
    return total / os.sysconf("SC_CLK_TCK")


def proceso_web(sesion):
    """The web process of the program a WebDriver session drives, or None."""
    web = arnes.procesos_web(sesion.driver.pid)
    return web[0] if web else None


def memoria_mb(pid, clave):
    """A memory line of /proc/PID/status (VmRSS, VmHWM, ...) in MB."""
    with open(f"/proc/{pid}/status") as f:
        for linea in f:
            if linea.startswith(clave + ":"):
                return int(linea.split()[1]) / 1024
    return 0.0


def pico_reiniciar(pid):
    """Resets the process's peak resident set (VmHWM); False when the kernel refuses."""
    try:
        with open(f"/proc/{pid}/clear_refs", "w") as f:
            f.write("5")
        return True
    except OSError:
        return False


class Vigia:
    """A keyboard through X and a watcher of one window's drawn frames (bench/comun/
    teclado_vigia): keys reach the focused window as a keyboard's do, and each change of the
    window's pixels on the screen is timed. Times are Unix microseconds (CLOCK_REALTIME),
    comparable with the page's performance.timeOrigin + performance.now() in ms."""

    def __init__(self, pantalla, ventana):
        programa_vigia = programa("bench", "comun", "teclado_vigia", construir="teclado_vigia")
        pantalla.x("xdotool", "windowactivate", "--sync", ventana, comprobar=False)
        self.proceso = subprocess.Popen([programa_vigia, ventana], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, env={**os.environ, "DISPLAY": pantalla.display})
        # Pixels of the window changed on the screen so far (every change marcas() saw).
        self.area = 0

    def _orden(self, texto):
        self.proceso.stdin.write(texto + "\n")
        self.proceso.stdin.flush()
        return self.proceso.stdout.readline().strip()

    def region(self, x, y, ancho, alto):
        """The window region that must change; pictured now, before the key."""
        if self._orden(f"region {int(x)} {int(y)} {max(1, int(ancho))} {max(1, int(alto))}") != "ok":
            raise SystemExit("el vigía no tomó la región")

    def tecla(self, keysym, modo="tocar"):
        """Sends a key (pulsar: down only, as a held key; soltar; tocar: down and up); answers
        the microsecond it left."""
        r = self._orden(f"tecla {keysym} {modo}")
        if not r.startswith("t "):
            raise SystemExit(f"el vigía no mandó {keysym}: {r}")
        return int(r.split()[1])

    def marcas(self):
        """The window's changes since the last call: (microsecond, x, y, width, height, region
        differs from its picture)."""
        self.proceso.stdin.write("marcas\n")
        self.proceso.stdin.flush()
        salida = []
        while True:
            linea = self.proceso.stdout.readline().split()
            if not linea or linea[0] == "fin":
                return salida
            salida.append((int(linea[1]), *map(int, linea[2:6]), linea[6] == "1"))
            self.area += int(linea[4]) * int(linea[5])

    def cuadro_en(self, desde_us, x, y, ancho, alto, limite=3.0):
        """The first drawn frame at or after `desde_us` that changed pixels in the rectangle:
        its microsecond, or None within `limite` seconds."""
        fin = time.time() + limite
        while time.time() < fin:
            for t, mx, my, man, mal, _ in self.marcas():
                if t >= desde_us and mx < x + ancho and x < mx + man and my < y + alto and y < my + mal:
                    return t
            time.sleep(0.01)
        return None

    def cuadro_tras(self, desde_us, limite=3.0):
        """The first drawn frame at or after `desde_us` in which the region differs from its
        picture: its microsecond, or None within `limite` seconds."""
        fin = time.time() + limite
        while time.time() < fin:
            for m in self.marcas():
                if m[0] >= desde_us and m[5]:
                    return m[0]
            time.sleep(0.01)
        return None

    def cuadros_tras(self, desde_us, desde_zona_us, zona, limite=3.0):
        """Both at once (each call of marcas() takes the changes away): the first frame at or
        after `desde_us` in which the region differs from its picture (None when `desde_us` is
        None), and the first at or after `desde_zona_us` that changed pixels in the rectangle
        `zona` (None when `desde_zona_us` is None); either None when not seen within `limite`."""
        x, y, ancho, alto = zona
        region = None
        en_zona = None
        fin = time.time() + limite
        while time.time() < fin:
            for t, mx, my, man, mal, difiere in self.marcas():
                if region is None and desde_us is not None and t >= desde_us and difiere:
                    region = t
                if (en_zona is None and desde_zona_us is not None and t >= desde_zona_us
                        and mx < x + ancho and x < mx + man and my < y + alto and y < my + mal):
                    en_zona = t
            if (region is not None or desde_us is None) and (en_zona is not None or desde_zona_us is None):
                break
            time.sleep(0.01)
        return region, en_zona

    def cuadros(self, segundos):
        """The frames drawn in `segundos` with no key: their times (changes closer than 2 ms
        are one frame)."""
        self.marcas()
        time.sleep(segundos)
        tiempos = []
        for m in self.marcas():
            if not tiempos or m[0] - tiempos[-1] > 2000:
                tiempos.append(m[0])
        return tiempos

    def cerrar(self):
        self.proceso.stdin.close()
        self.proceso.wait(10)


def cuadros_en_reposo(vigia, pid, segundos=5.0):
    """The window at rest: frames drawn a second, the interval between them (p50, p99 in ms)
    and the CPU time of the program's processes per frame (ms), the idle frame of a run."""
    c0 = cpu_segundos(pid)
    t0 = time.time()
    tiempos = vigia.cuadros(segundos)
    cpu = cpu_segundos(pid) - c0
    intervalos = [(b - a) / 1000 for a, b in zip(tiempos, tiempos[1:])]
    return {"por_segundo": len(tiempos) / (time.time() - t0),
            "p50": percentil(intervalos, 50) if intervalos else float("nan"),
            "p99": percentil(intervalos, 99) if intervalos else float("nan"),
            "cpu_ms": cpu * 1000 / len(tiempos) if tiempos else float("nan"),
            "cpu_por_segundo": cpu / segundos}


def texto_reposo(r):
    """One line for cuadros_en_reposo."""
    cpu = f"{r['cpu_por_segundo'] * 100:.0f} % de un núcleo"
    if r["por_segundo"] == 0:
        return f"ningún cuadro en 5 s ({cpu})"
    return (f"{r['por_segundo']:.1f} cuadros/s, intervalo p50 {r['p50']:.0f} p99 {r['p99']:.0f} ms,"
            f" CPU {r['cpu_ms']:.0f} ms por cuadro ({cpu})")
