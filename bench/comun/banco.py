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
# Where the scan benchmark keeps its generated libraries between runs.
DATOS_ESCANEO = os.environ.get("RK_BENCH_ESCANEO", "/var/tmp/rk-bench-escaneo")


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
    """The scan benchmark's libraries of 10,000 and 100,000 files (made once, then kept)."""
    subprocess.run(["bash", os.path.join(RAIZ, "bench", "escaneo", "preparar_biblioteca.sh")],
                   env={**os.environ, "BUILD": BUILD, "RK_BENCH_ESCANEO": DATOS_ESCANEO}, check=True)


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


# `n` frames with no key pressed, each timed in ms: the window's own refresh, the reference
# beside the frames after a key.
CUADROS_VACIOS = """
const [n, listo] = arguments;
const cuadro = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
(async () => {
  const t = [];
  await cuadro();
  for (let i = 0; i < n; i++) { const t0 = performance.now(); await cuadro(); t.push(performance.now() - t0); }
  listo(t);
})();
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
