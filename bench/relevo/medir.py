#!/usr/bin/env python3
"""The relay of server tracks beside curl fetching the same file from the fake account server
directly. For a 5 MB and a 100 MB track on loopback, and a 5 MB track that the fake sends at
about 4 MB/s (an account server over the internet), alternating rounds of:
  directo  curl from the fake's media path
  fallo    curl through the relay with the cache entry removed first (fetched and cached)
  acierto  curl through the relay with the entry cached
  local    curl of the same cached file as a local file of our media server
Prints the median throughput (MB/s) and time to first byte (p50, ms) of each, and the ratios
asked of the relay as the median of each round's own ratio (rounds run back to back, so a
busy machine weighs on both sides alike): a miss against direct (goal: its time within 1.2x,
so at least 0.83x the throughput) and a hit against a local file (goal: at least 0.9x).

Usage: python3 bench/relevo/medir.py [build folder]   (after `make build`)
"""
import glob
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402

# (name, seconds of silent MP3 at about 4 KB a second, rounds, bytes the fake sends every 16 ms
# or none for as fast as it can)
TAMANOS = [("5 MB", 1250, 30, None), ("100 MB", 25000, 12, None), ("5 MB 4/s", 1250, 6, 65536)]


def curl(url):
    """(MB/s, time to first byte in ms, bytes) of one whole GET."""
    salida = subprocess.run(
        ["curl", "-s", "-o", "/dev/null", "--noproxy", "*", "-w",
         "%{http_code} %{time_starttransfer} %{time_total} %{size_download}", url],
        check=True, capture_output=True, text=True).stdout.split()
    if salida[0] not in ("200", "206"):
        raise SystemExit(f"{url}: estado {salida[0]}")
    inicio, total, tam = float(salida[1]), float(salida[2]), int(salida[3])
    return tam / total / 1e6, inicio * 1000, tam


def esperar(condicion, limite=60):
    fin = time.time() + limite
    while not condicion():
        if time.time() > fin:
            raise SystemExit("tiempo agotado esperando la caché")
        time.sleep(0.01)


def main():
    programa = banco.programa("bench", "relevo", "bench_relevo", construir="bench_relevo")
    carpeta = tempfile.mkdtemp(prefix="rk-bench-relevo-")
    audio = os.path.join(carpeta, "audio")
    os.makedirs(audio)
    # A large track is made on the first request for it: the control calls may wait long.
    falsa = arnes.CuentaFalsa(limite_control=600)
    relevo = subprocess.Popen([programa, audio], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    base = relevo.stdout.readline().strip()
    try:
        print(f"{'pista':>9} {'modo':>8} {'MB/s':>8} {'TTFB p50 ms':>12}")
        for nombre, segundos, rondas, goteo in TAMANOS:
            falsa.control("DELETE", "/reglas")
            falsa.sembrar(catalogo={"n": 1, "videos": 0, "segundos": segundos})
            if goteo:
                falsa.regla(ruta="/player/media", metodo="GET", veces=0,
                            goteo={"bytes": goteo, "intervalo_ms": 16})
            ruta = falsa.control("GET", "/catalogo")[0]["path"]
            directo = f"{falsa.base}{ruta}&token=token-bar"
            relevo.stdin.write(f"{falsa.base} token-bar {ruta}\n")
            relevo.stdin.flush()
            por_relevo = relevo.stdout.readline().strip()
            if not por_relevo.startswith("http"):
                raise SystemExit(por_relevo)
            entrada = os.path.join(audio, hashlib.sha256(ruta.encode()).hexdigest() + ".audio")
            local = base + "/" + urllib.parse.quote(entrada, safe="/")
            curl(directo)  # the fake makes the file and both read it from the page cache

            cifras = {m: ([], []) for m in ("directo", "fallo", "acierto", "local")}

            def medir(modo, url):
                mbs, ttfb, _ = curl(url)
                cifras[modo][0].append(mbs)
                cifras[modo][1].append(ttfb)

            def fallo():
                for f in glob.glob(os.path.join(audio, "*")):
                    os.remove(f)
                medir("fallo", por_relevo)
                # The relay is done once the type file follows the entry.
                esperar(lambda: os.path.exists(entrada[:-len("audio")] + "tipo"))

            pasos = [lambda: medir("directo", directo), fallo,
                     lambda: medir("acierto", por_relevo), lambda: medir("local", local)]
            for i in range(rondas):
                # The miss fills the cache that the hit and the local read use: it goes first
                # among those three; direct takes turns before and after it.
                orden = [pasos[0], pasos[1], pasos[2], pasos[3]] if i % 2 == 0 else \
                        [pasos[1], pasos[3], pasos[2], pasos[0]]
                for paso in orden:
                    paso()
            med = {m: (statistics.median(v[0]), statistics.median(v[1])) for m, v in cifras.items()}
            for modo in ("directo", "fallo", "acierto", "local"):
                print(f"{nombre:>9} {modo:>8} {med[modo][0]:8.0f} {med[modo][1]:12.2f}")

            def razon(a, b, i):
                return statistics.median(x / y for x, y in zip(cifras[a][i], cifras[b][i]))
            print(f"{nombre:>9}  fallo / directo: caudal {razon('fallo', 'directo', 0):.2f}x, "
                  f"primer byte {razon('fallo', 'directo', 1):.2f}x (meta: caudal >= 0.83x)")
            print(f"{nombre:>9}  acierto / local: caudal {razon('acierto', 'local', 0):.2f}x, "
                  f"primer byte {razon('acierto', 'local', 1):.2f}x (meta: caudal >= 0.9x)")
    finally:
        relevo.stdin.close()
        relevo.wait(10)
        falsa.cerrar()
        shutil.rmtree(carpeta, ignore_errors=True)


if __name__ == "__main__":
    main()
