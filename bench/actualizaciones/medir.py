#!/usr/bin/env python3
"""The update download beside curl fetching the same package from the fake update server, and
the installer's re-hash. A 500 MB package on loopback, alternating rounds of:
  curl       curl -o FILE of the package (no digest), what one would type instead
  nosotros   bench_actualizaciones: the version check, then the download as version_descargar
             does it (0600 partial file, SHA-256 while streaming, size tests, fsync, rename)
             and the re-read and re-hash of version_instalar
Prints the median throughput (MB/s) of each, our download against curl as the median of each
round's own ratio (goal at least 0.9x), and the re-hash rate.

Usage: python3 bench/actualizaciones/medir.py [build folder] [rounds, default 5]
"""
import json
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

BYTES = 500 * 1000 * 1000
RONDAS = int(sys.argv[2]) if len(sys.argv) > 2 else 5


def curl(falsa, url, destino):
    ruta = falsa.info["conectar_a"][0].split(":", 2)[2]
    inicio = time.monotonic()
    subprocess.run(["curl", "-sS", "--fail", "--noproxy", "*", "--cacert", falsa.ca, "--connect-to",
                    "ondal.rukcantarel.com:443:" + ruta, "-o", destino, url], check=True)
    segundos = time.monotonic() - inicio
    if os.path.getsize(destino) != BYTES:
        raise SystemExit("curl: tamaño inesperado")
    os.remove(destino)
    return BYTES / segundos / 1e6


def nosotros(falsa, programa, cache):
    orden = [programa, "--ca", falsa.ca, "--clave", falsa.info["clave_publica"], "--cache", cache]
    for r in falsa.info["conectar_a"]:
        orden += ["--conectar", r]
    salida = json.loads(subprocess.run(orden, check=True, capture_output=True, text=True).stdout)
    shutil.rmtree(os.path.join(cache, "actualizaciones"), ignore_errors=True)
    return salida["bytes"] / salida["descarga_s"] / 1e6, salida["bytes"] / salida["rehash_s"] / 1e6


def main():
    programa = banco.programa("bench", "actualizaciones", "bench_actualizaciones", construir="bench_actualizaciones")
    carpeta = tempfile.mkdtemp(prefix="rk-bench-actualizaciones-", dir="/var/tmp")
    falsa = arnes.ActualizacionesFalsas()
    try:
        oferta = falsa.oferta(version="9.0.0", bytes=BYTES)["oferta"]
        curls, nuestros, rehash, razones = [], [], [], []
        for _ in range(RONDAS):
            c = curl(falsa, oferta["url"], os.path.join(carpeta, "curl.deb"))
            n, h = nosotros(falsa, programa, carpeta)
            curls.append(c)
            nuestros.append(n)
            rehash.append(h)
            razones.append(n / c)
    finally:
        falsa.cerrar()
        shutil.rmtree(carpeta, ignore_errors=True)

    print(f"Paquete de {BYTES / 1e6:.0f} MB desde el servidor de actualizaciones falso (loopback, https), "
          f"{RONDAS} rondas, medianas:")
    print(f"  {'curl -o (sin digesto)':34} {statistics.median(curls):8.1f} MB/s")
    print(f"  {'descarga verificada (nosotros)':34} {statistics.median(nuestros):8.1f} MB/s")
    print(f"  {'nosotros / curl':34} {statistics.median(razones):8.2f} x   (meta >= 0.90 x)")
    print(f"  {'re-lectura y SHA-256 al instalar':34} {statistics.median(rehash):8.1f} MB/s")


if __name__ == "__main__":
    main()
