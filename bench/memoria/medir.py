#!/usr/bin/env python3
"""Memory of the whole program with a big library: the back end (our process) and WebKit's
web and network processes, for the scan benchmark's libraries of 10,000 and 100,000 files
side by side (so the growth per track shows), beside a bare WebKitGTK window showing one
line of text (the floor under any program built on this web view).

Each process is read two ways: its resident set (RSS) and its proportional set (PSS: pages
shared with the other processes, WebKit's own library above all, split among them). The
PSS sum is what the program takes from the machine; the RSS sum counts shared pages once
per process.

For each library the real program starts with the local source on that folder, loads it
(the first load scans), then a guest browses with the keys alone for MINUTOS minutes: the
list up and down, the search with a few words typed, the genres, the alphabet, and back.
The processes are read every second; printed are the figures once loaded, at the peak
of the PSS sum while browsing and at the end, and the peaks of both sums.

Usage: python3 bench/memoria/medir.py [build folder] [program]   (after `make build`; program:
       another build of rukcantarel to measure instead, for a before/after comparison)
       MINUTOS=5, BIBLIOTECAS=10000,100000 (one alone for a quicker probe), TRAZA=file,
       RK_BENCH_ESCANEO=/var/tmp/rk-bench-bibliotecas
"""
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402
from arnes import ABAJO, ARRIBA, DERECHA, ENTER, ESCAPE, IZQUIERDA  # noqa: E402

MINUTOS = float(os.environ.get("MINUTOS", "5"))
BIBLIOTECAS = [int(n) for n in os.environ.get("BIBLIOTECAS", "10000,100000").split(",")]
# A file that gets one line per second while browsing (seconds, then MB PSS per process).
TRAZA = os.environ.get("TRAZA")
# The program is two processes of its name: the window's, and the parent that starts it again
# after a fault (the "vigilante"), told apart by who is whose parent.
PROCESOS = (("atrás", "rukcantarel"), ("web", "WebKitWebProces"), ("red", "WebKitNetworkP"),
            ("vigilante", "rukcantarel"))

DIALOGO = """const d = document.querySelector('[role=dialog], [role=alertdialog]');
return d && (d.getAttribute('aria-label') || (d.querySelector('h2') || {}).textContent || '');"""


def procesos(sesion):
    """The program's processes by role (the driver's descendants, by command name)."""
    hallados = {}
    for p in banco.arbol(sesion.driver.pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                nombre = f.read().strip()
        except OSError:
            continue
        for rol, prefijo in PROCESOS:
            if nombre.startswith(prefijo) and prefijo != "rukcantarel":
                hallados[rol] = p
    # The two of the program's name, told apart by who is whose parent.
    ventana = arnes.proceso_ventana(sesion.driver.pid)
    hallados["atrás"] = ventana
    padre = (arnes.comm_y_padre(ventana) or ("", 0))[1]
    if (arnes.comm_y_padre(padre) or ("",))[0].startswith("rukcantarel"):
        hallados["vigilante"] = padre
    return hallados


def pss_mb(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for linea in f:
            if linea.startswith("Pss:"):
                return int(linea.split()[1]) / 1024
    return 0.0


def cpu_s(pids):
    """CPU seconds (user + system) each process has used so far; a process gone counts 0."""
    r = {}
    for rol, pid in pids.items():
        try:
            with open(f"/proc/{pid}/stat") as f:
                campos = f.read().rsplit(")", 1)[1].split()
            r[rol] = (int(campos[11]) + int(campos[12])) / os.sysconf("SC_CLK_TCK")
        except OSError:
            r[rol] = 0.0
    return r


def residente(pids):
    """MB per role, PSS and RSS, and their sums ("total" is the PSS sum); a process gone counts 0."""
    r, rss = {}, {}
    for rol, pid in pids.items():
        try:
            r[rol], rss[rol] = pss_mb(pid), banco.memoria_mb(pid, "VmRSS")
        except OSError:
            r[rol], rss[rol] = 0.0, 0.0
    r["total"], r["rss"], r["rss_total"] = sum(r.values()), rss, sum(rss.values())
    return r


class Muestreo(threading.Thread):
    """Reads the resident sets every second, keeping the peak of the sum."""

    def __init__(self, pids):
        super().__init__(daemon=True)
        self.pids, self.pico, self.pico_rss = pids, {"total": 0.0}, 0.0
        self.alto = threading.Event()

    def run(self):
        inicio = time.time()
        while not self.alto.wait(1.0):
            m = residente(self.pids)
            if TRAZA:
                with open(TRAZA, "a") as f:
                    f.write(f"{time.time() - inicio:.0f} " + " ".join(f"{m.get(r, 0.0):.0f}" for r, _ in PROCESOS) + "\n")
            self.pico_rss = max(self.pico_rss, m["rss_total"])
            if m["total"] > self.pico["total"]:
                self.pico = m


def dialogo(sesion):
    try:
        return sesion.ejecutar(DIALOGO)
    except arnes.ErrorWebDriver:
        return None


def esperar_dialogo(sesion, abierto):
    arnes.esperar(lambda: bool(dialogo(sesion)) == abierto, 30, 0.1,
                  "un diálogo abierto" if abierto else "los diálogos cerrados")


def navegar(sesion, hasta):
    """A guest with arrows, Enter, Escape and the letter keys until `hasta`; answers the rounds."""
    palabras = ("la", "amor", "te", "banda", "z", "mi")
    vueltas = 0
    while time.time() < hasta:
        sesion.pulsar(*([ABAJO] * 25), *([DERECHA] * 3), *([ARRIBA] * 10), IZQUIERDA)
        sesion.pulsar("f")
        esperar_dialogo(sesion, True)
        sesion.pulsar(*palabras[vueltas % len(palabras)], ABAJO, ABAJO)
        sesion.pulsar(ESCAPE)
        esperar_dialogo(sesion, False)
        for tecla in ("g", "a"):
            sesion.pulsar(tecla)
            esperar_dialogo(sesion, True)
            sesion.pulsar(*([DERECHA] * (vueltas % 5 + 1)), ABAJO, ENTER)
            sesion.pulsar(ESCAPE, ESCAPE)
            esperar_dialogo(sesion, False)
        vueltas += 1
    return vueltas


def fila(nombre, m):
    return (f"  {nombre:<22} " + " ".join(f"{m.get(rol, 0.0):>7.0f}" for rol, _ in PROCESOS)
            + f" {m['total']:>8.0f}   " + " ".join(f"{m['rss'].get(rol, 0.0):>7.0f}" for rol, _ in PROCESOS)
            + f" {m['rss_total']:>8.0f}")


def cabecera():
    roles = " ".join(f"{rol:>7}" for rol, _ in PROCESOS)
    print(f"  {'MB':<22} {'PSS':^32}   {'RSS':^32}")
    print(f"  {'':<22} {roles} {'suma':>8}   {roles} {'suma':>8}")


def piso():
    """The bare WebKitGTK window once it has drawn its page and settled."""
    binario = banco.programa("bench", "arranque", "piso_webkit")
    with arnes.Pantalla() as pantalla, arnes.Hogar() as hogar:
        proceso = subprocess.Popen([binario], env=hogar.entorno(pantalla.display),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            def hallados():
                p = {}
                for pid in banco.arbol(proceso.pid):
                    with open(f"/proc/{pid}/comm") as f:
                        nombre = f.read().strip()
                    rol = next((r for r, prefijo in PROCESOS[1:] if nombre.startswith(prefijo)), None)
                    p[rol or "atrás"] = pid
                return p if len(p) == 3 else None
            pids = arnes.esperar(hallados, 120, 0.5, "los procesos de la ventana desnuda")
            time.sleep(15)
            return residente(pids)
        finally:
            proceso.terminate()
            proceso.wait(10)


def medir(programa, nombre, carpeta):
    with arnes.Pantalla() as pantalla, arnes.Hogar() as hogar:
        banco.cache_guardada(hogar)
        hogar.ajustes_escribir({"fuente": "local", "carpetas": [carpeta], "volumen": 0})
        with arnes.Sesion(pantalla, hogar, programa) as sesion:
            sesion.esperar_script("return !!window.__rkCatalogo", 180, "la página")
            primera = banco.esperar_catalogo(sesion, 1800)
            pistas = sesion.ejecutar("return window.__rkCatalogo.pistas.length")
            sesion.esperar_script("return !!document.querySelector('#pantalla-cantarel .kv-fila')", 120,
                                  "la lista de la rockola")
            pids = procesos(sesion)
            cargada = residente(pids)
            muestreo = Muestreo(pids)
            muestreo.start()
            antes = cpu_s(pids)
            vueltas = navegar(sesion, time.time() + MINUTOS * 60)
            despues = cpu_s(pids)
            muestreo.alto.set()
            muestreo.join()
            final = residente(pids)
    print(f"\n{nombre}: {pistas:,} pistas (primera carga con escaneo {primera:.0f} s); "
          f"{vueltas} vueltas de navegación en {MINUTOS:g} min")
    cabecera()
    print(fila("catálogo cargado", cargada))
    print(fila("pico navegando", muestreo.pico))
    print(fila("al final", final))
    gasto = {rol: despues.get(rol, 0.0) - antes.get(rol, 0.0) for rol, _ in PROCESOS}
    print(f"  {'CPU navegando (s)':<22} " + " ".join(f"{gasto[rol]:>7.1f}" for rol, _ in PROCESOS)
          + f" {sum(gasto.values()):>8.1f}   ({sum(gasto.values()) / max(1, vueltas):.2f} s por vuelta)")
    return pistas, max(muestreo.pico["total"], final["total"]), max(muestreo.pico_rss, final["rss_total"])


def main():
    banco.bibliotecas_preparar()
    programa = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else banco.programa("src", "app", "rukcantarel")
    print(f"Memoria con una biblioteca grande ({banco.maquina()})")
    base = piso()
    print("\nventana desnuda de WebKitGTK (una línea de texto):")
    cabecera()
    print(fila("asentada", base))
    medidas = [medir(programa, f"{n:,} archivos".replace(",", "."), banco.biblioteca(n)) for n in BIBLIOTECAS]
    if len(medidas) < 2:
        n, m, r = medidas[0]
        print(f"\npico de la suma PSS: {m:.0f} MB con {n:,} pistas; ventana desnuda {base['total']:.0f} MB")
        print(f"pico de la suma RSS: {r:.0f} MB con {n:,} pistas; ventana desnuda {base['rss_total']:.0f} MB")
        return
    (n1, m1, r1), (n2, m2, r2) = medidas[0], medidas[-1]
    por_mil = (m2 - m1) / max(1, (n2 - n1) / 1000)
    print(f"\npico de la suma PSS: {m1:.0f} MB con {n1:,} pistas, {m2:.0f} MB con {n2:,} pistas "
          f"({m2 / m1:.2f}x; {por_mil:.1f} MB por cada 1.000 pistas más; objetivo < 600 MB con 100.000); "
          f"ventana desnuda {base['total']:.0f} MB")
    print(f"pico de la suma RSS: {r1:.0f} MB con {n1:,} pistas, {r2:.0f} MB con {n2:,} pistas; "
          f"ventana desnuda {base['rss_total']:.0f} MB")

if __name__ == "__main__":
    main()
