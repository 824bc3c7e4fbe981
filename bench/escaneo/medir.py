#!/usr/bin/env python3
"""Library scan beside its peers, run by run, on the benchmark libraries of 10,000 and 100,000
distinct files (bench/escaneo/preparar_biblioteca.sh), with a warm page cache.

Each round runs, in an order that turns every round:
  - ours, automatic threads, 1 thread and 8 threads, over the kept cover cache (a rescan);
  - ours over an empty cover cache (the first scan of a library: covers and karaoke zips are
    written), automatic threads;
  - the TagLib loop: every file the scan takes, read by TagLib's FileRef (tags and length),
    karaoke zips listed and their audio's tags read (bench_escaneo taglib);
  - MPD: `mpc rescan` of the same folder, timed until its update job ends.
Prints the median of each (seconds, files a second, user and system CPU), and the ratios as
the median of each round's own ratio, so a busy machine weighs on both sides alike; the same
ratios of CPU time (user + system) are printed beside them, as a loaded machine moves them less.
Goals: ours on one thread within 1.2x the TagLib loop; the first scan within 1.5x a rescan.

Usage: python3 bench/escaneo/medir.py [build folder]   (after `make build`; mpd and mpc are
       installed when missing)   REPS=5, REPS_100K=3, RK_BENCH_ESCANEO=/var/tmp/rk-bench-bibliotecas
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402

REPS = {10_000: int(os.environ.get("REPS", "5")), 100_000: int(os.environ.get("REPS_100K", "3"))}


def valores(salida):
    """The key=value lines of bench_escaneo."""
    d = {}
    for linea in salida.splitlines():
        if "=" in linea:
            k, v = linea.split("=", 1)
            d[k] = float(v) if k != "archivos" else int(v)
    return d


class Mpd:
    """MPD as an ordinary process with a temporary configuration on a local socket."""

    def __init__(self, carpeta):
        for programa in ("mpd", "mpc"):
            if not shutil.which(programa):
                print("Instalando mpd y mpc ...")
                subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", "mpd", "mpc"],
                               env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"}, check=True,
                               stdout=subprocess.DEVNULL)
                break
        self.tmp = tempfile.mkdtemp(prefix="rk-bench-mpd-")
        conf = os.path.join(self.tmp, "mpd.conf")
        with open(conf, "w") as f:
            f.write(f"""music_directory "{carpeta}"
db_file "{self.tmp}/db"
log_file "{self.tmp}/log"
bind_to_address "{self.tmp}/socket"
zeroconf_enabled "no"
auto_update "no"
audio_output {{
  type "null"
  name "nulo"
}}
""")
        self.entorno = {**os.environ, "MPD_HOST": os.path.join(self.tmp, "socket")}
        self.proceso = subprocess.Popen(["mpd", "--no-daemon", conf], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        arnes.esperar(lambda: os.path.exists(os.path.join(self.tmp, "socket")), 30, 0.1, "el socket de MPD")

    def mpc(self, *args):
        return subprocess.run(["mpc", "-q", *args], env=self.entorno, check=True, capture_output=True,
                              text=True, timeout=3600).stdout

    def actualizar(self, orden):
        """Seconds of one update job (`update` or `rescan`), to its end."""
        t0 = time.perf_counter()
        self.mpc(orden, "--wait")
        return time.perf_counter() - t0

    def canciones(self):
        for linea in subprocess.run(["mpc", "stats"], env=self.entorno, capture_output=True, text=True).stdout.splitlines():
            if linea.startswith("Songs:"):
                return int(linea.split()[1])
        return 0

    def cerrar(self):
        self.proceso.terminate()
        self.proceso.wait(30)
        shutil.rmtree(self.tmp, ignore_errors=True)


def medir(programa, n):
    carpeta = banco.biblioteca(n)
    print(f"\nBiblioteca de {n:,} archivos ({carpeta}); calentando la caché de páginas ...", flush=True)
    subprocess.run(f"find '{carpeta}' -type f -print0 | xargs -0 cat > /dev/null", shell=True, check=True)
    cache = os.path.join(banco.DATOS_ESCANEO, f"cache-escaneo-{n // 1000}k")

    def nuestro(hilos, cache_de=cache):
        return valores(subprocess.run([programa, "escanear", cache_de, str(hilos), carpeta], check=True,
                                      capture_output=True, text=True).stdout)

    def primero():
        vacia = tempfile.mkdtemp(prefix="cache-vacia-", dir=banco.DATOS_ESCANEO)
        try:
            return nuestro(0, vacia)
        finally:
            shutil.rmtree(vacia, ignore_errors=True)

    if not os.path.isdir(cache):
        nuestro(0)  # the kept cover cache of the rescans
    mpd = Mpd(carpeta)
    try:
        mpd_primera = mpd.actualizar("update")
        modos = {
            "nuestro": lambda: nuestro(0),
            "nuestro 1 hilo": lambda: nuestro(1),
            "nuestro 8 hilos": lambda: nuestro(8),
            "nuestro primero": primero,
            "TagLib": lambda: valores(subprocess.run([programa, "taglib", carpeta], check=True, capture_output=True,
                                                     text=True).stdout),
            "MPD": lambda: {"segundos": mpd.actualizar("rescan")},
        }
        nombres = list(modos)
        cifras = {m: [] for m in nombres}
        for r in range(REPS[n]):
            orden = nombres[r % len(nombres):] + nombres[:r % len(nombres)]
            if r % 2:
                orden.reverse()
            for m in orden:
                cifras[m].append(modos[m]())
            print(f"  ronda {r + 1} de {REPS[n]} ({banco.maquina()})", flush=True)
        canciones = mpd.canciones()
    finally:
        mpd.cerrar()

    ultimo = cifras["nuestro"][-1]
    archivos = int(ultimo["candidatos"])
    med = lambda m, k="segundos": statistics.median(c.get(k, 0.0) for c in cifras[m])  # noqa: E731
    print(f"{archivos:,} candidatos, {int(ultimo['pistas']):,} pistas, {int(ultimo['categorias'])} categorías,"
          f" {int(ultimo['portadas']):,} con portada; mediana de {REPS[n]} rondas alternadas ({banco.maquina()})")
    print(f"  {'':<26} {'s':>8} {'archivos/s':>11} {'usuario s':>10} {'sistema s':>10}")
    for m in nombres:
        print(f"  {m:<26} {med(m):8.2f} {archivos / med(m):11,.0f}"
              + (f" {med(m, 'usuario'):10.2f} {med(m, 'sistema'):10.2f}" if m != "MPD" else
                 f"   ({canciones:,} canciones; primera actualización {mpd_primera:.1f} s)"))

    def razon(a, b):
        return statistics.median(x["segundos"] / y["segundos"] for x, y in zip(cifras[a], cifras[b]))

    def razon_cpu(a, b):
        cpu = lambda c: c["usuario"] + c["sistema"]  # noqa: E731
        return statistics.median(cpu(x) / cpu(y) for x, y in zip(cifras[a], cifras[b]))
    print(f"  nuestro 1 hilo / TagLib: {razon('nuestro 1 hilo', 'TagLib'):.2f} (objetivo <= 1.2; en CPU"
          f" {razon_cpu('nuestro 1 hilo', 'TagLib'):.2f}); nuestro / TagLib: {razon('nuestro', 'TagLib'):.2f}")
    print(f"  nuestro / MPD: {razon('nuestro', 'MPD'):.2f}; nuestro 1 hilo / MPD: {razon('nuestro 1 hilo', 'MPD'):.2f}")
    print(f"  primer escaneo / reescaneo: {razon('nuestro primero', 'nuestro'):.2f} (objetivo <= 1.5; en CPU"
          f" {razon_cpu('nuestro primero', 'nuestro'):.2f})")
    print(f"  8 hilos: {archivos / med('nuestro 8 hilos'):,.0f} archivos/s (objetivo 47.000 con 8 núcleos)")
    print(f"  JSON del catálogo {ultimo['json_segundos']:.2f} s / {ultimo['json_mb']:.1f} MB; columnas para la página"
          f" {ultimo['columnas_segundos']:.2f} s / {ultimo['columnas_mb']:.1f} MB; pico de memoria {ultimo['pico_mb']:.0f} MB")


def main():
    banco.bibliotecas_preparar()
    programa = banco.programa("bench", "escaneo", "bench_escaneo", construir="bench_escaneo")
    print(f"Escaneo de la biblioteca ({banco.maquina()})")
    for n in (10_000, 100_000):
        medir(programa, n)


if __name__ == "__main__":
    main()
