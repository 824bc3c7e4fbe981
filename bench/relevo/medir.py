#!/usr/bin/env python3
"""The relay of server tracks beside curl fetching the same file from the fake account server
directly, and beside nginx as a caching reverse proxy of the fake (what one would set up
instead of the relay). For a 5 MB and a 100 MB track on loopback, and a 5 MB track that the
fake sends at about 4 MB/s (an account server over the internet), alternating rounds of:
  directo        curl from the fake's media path
  fallo          curl through the relay with the cache entry removed first (fetched and cached)
  acierto        curl through the relay with the entry cached
  local          curl of the same cached file as a local file of our media server
  nginx fallo    curl through nginx with its cache emptied and a key of its own (a miss)
  nginx acierto  curl through nginx again, once the miss's file is in its cache (a hit)
Prints the median throughput (MB/s) and time to first byte (p50, ms) of each, and the ratios
as the median of each round's own ratio (rounds run back to back, so a busy machine weighs on
all sides alike): a miss and a hit against direct, for the relay and for nginx, the relay
against nginx, and a hit against a local file. Goals: a miss's time within 1.2x of direct
(at least 0.83x the throughput), a hit at least 0.9x a local file.

Usage: python3 bench/relevo/medir.py [build folder]   (after `make build`; nginx is installed
when missing)
"""
import glob
import grp
import hashlib
import os
import pwd
import shutil
import socket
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


def curl(url, ronda=None, cache=None):
    """(MB/s, time to first byte in ms, bytes) of one whole GET. `ronda`: the nginx cache key's
    part sent along; `cache`: the nginx cache status the reply must carry (MISS, HIT)."""
    orden = ["curl", "-s", "-o", "/dev/null", "--noproxy", "*", "-w",
             "%{http_code} %{time_starttransfer} %{time_total} %{size_download} %header{x-cache}."]
    if ronda is not None:
        orden += ["-H", f"X-Ronda: {ronda}"]
    salida = subprocess.run([*orden, url], check=True, capture_output=True, text=True).stdout.split()
    if salida[0] not in ("200", "206"):
        raise SystemExit(f"{url}: estado {salida[0]}")
    if cache and salida[4] != cache + ".":
        raise SystemExit(f"{url}: nginx respondió {salida[4][:-1] or 'sin X-Cache'}, no {cache}")
    inicio, total, tam = float(salida[1]), float(salida[2]), int(salida[3])
    return tam / total / 1e6, inicio * 1000, tam


class NginxCache:
    """nginx as a caching reverse proxy of the fake, on a free loopback port, with its cache in
    `carpeta` (run as this user: as root its workers would otherwise drop to nobody)."""

    def __init__(self, carpeta, origen):
        self.carpeta = carpeta
        self.cache = os.path.join(carpeta, "cache")
        os.makedirs(self.cache)
        puerto = banco.puerto_libre()
        self.base = f"http://127.0.0.1:{puerto}"
        usuario = ""
        if os.geteuid() == 0:
            usuario = f"user {pwd.getpwuid(os.geteuid()).pw_name} {grp.getgrgid(os.getegid()).gr_name};"
        conf = os.path.join(carpeta, "nginx.conf")
        with open(conf, "w") as f:
            f.write(f"""{usuario}
worker_processes auto;
pid {carpeta}/nginx.pid;
error_log {carpeta}/error.log;
events {{ worker_connections 1024; }}
http {{
  access_log off;
  client_body_temp_path {carpeta}/cuerpo;
  proxy_temp_path {carpeta}/proxy;
  fastcgi_temp_path {carpeta}/fastcgi;
  uwsgi_temp_path {carpeta}/uwsgi;
  scgi_temp_path {carpeta}/scgi;
  proxy_cache_path {self.cache} levels=1:2 keys_zone=relevo:10m max_size=4g inactive=1h use_temp_path=off;
  server {{
    listen 127.0.0.1:{puerto};
    location / {{
      proxy_pass {origen};
      proxy_http_version 1.1;
      proxy_cache relevo;
      proxy_cache_valid 200 1h;
      # The fake says no-store, as the account server does; the relay keeps tracks all the same.
      proxy_ignore_headers Cache-Control Expires Set-Cookie;
      # A key of each round's own: every miss is a miss.
      proxy_cache_key $request_uri|$http_x_ronda;
      add_header X-Cache $upstream_cache_status always;
    }}
  }}
}}
""")
        self.proceso = subprocess.Popen([banco.nginx_programa(), "-p", carpeta, "-c", conf, "-g", "daemon off;"])
        fin = time.time() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", puerto), 0.5).close()
                break
            except OSError:
                if self.proceso.poll() is not None or time.time() > fin:
                    raise SystemExit("nginx no arrancó")
                time.sleep(0.05)

    def vaciar(self):
        for entrada in os.listdir(self.cache):
            shutil.rmtree(os.path.join(self.cache, entrada), ignore_errors=True)

    def archivo(self, url, ronda):
        """Where nginx keeps a reply (levels=1:2 over the key's MD5)."""
        parte = urllib.parse.urlsplit(url)
        clave = hashlib.md5(f"{parte.path}?{parte.query}|{ronda}".encode()).hexdigest()
        return os.path.join(self.cache, clave[-1], clave[-3:-1], clave)

    def cerrar(self):
        self.proceso.terminate()
        self.proceso.wait(10)


def main():
    programa = banco.programa("bench", "relevo", "bench_relevo", construir="bench_relevo")
    carpeta = tempfile.mkdtemp(prefix="rk-bench-relevo-")
    audio = os.path.join(carpeta, "audio")
    os.makedirs(audio)
    # A large track is made on the first request for it: the control calls may wait long.
    falsa = arnes.CuentaFalsa(limite_control=600)
    relevo = subprocess.Popen([programa, audio], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    base = relevo.stdout.readline().strip()
    nginx = None
    try:
        nginx = NginxCache(os.path.join(carpeta, "nginx"), falsa.base)
        print(f"{banco.maquina()} (al empezar)")
        print(f"{'pista':>9} {'modo':>14} {'MB/s':>8} {'TTFB p50 ms':>12}")
        rondas_nginx = iter(range(1 << 30))
        for nombre, segundos, rondas, goteo in TAMANOS:
            falsa.control("DELETE", "/reglas")
            falsa.sembrar(catalogo={"n": 1, "videos": 0, "segundos": segundos})
            if goteo:
                falsa.regla(ruta="/player/media", metodo="GET", veces=0,
                            goteo={"bytes": goteo, "intervalo_ms": 16})
            ruta = falsa.control("GET", "/catalogo")[0]["path"]
            directo = f"{falsa.base}{ruta}&token=token-bar"
            por_nginx = f"{nginx.base}{ruta}&token=token-bar"
            relevo.stdin.write(f"{falsa.base} token-bar {ruta}\n")
            relevo.stdin.flush()
            por_relevo = relevo.stdout.readline().strip()
            if not por_relevo.startswith("http"):
                raise SystemExit(por_relevo)
            entrada = os.path.join(audio, hashlib.sha256(ruta.encode()).hexdigest() + ".audio")
            local = base + "/" + urllib.parse.quote(entrada, safe="/")
            curl(directo)  # the fake makes the file and all read it from the page cache

            modos = ("directo", "fallo", "acierto", "local", "nginx fallo", "nginx acierto")
            cifras = {m: ([], []) for m in modos}
            ronda_nginx = [None]

            def medir(modo, url, **opciones):
                mbs, ttfb, _ = curl(url, **opciones)
                cifras[modo][0].append(mbs)
                cifras[modo][1].append(ttfb)

            def fallo():
                for f in glob.glob(os.path.join(audio, "*")):
                    os.remove(f)
                medir("fallo", por_relevo)
                # The relay is done once the type file follows the entry.
                arnes.esperar(lambda: os.path.exists(entrada[:-len("audio")] + "tipo"), 60, 0.01, "la caché")

            def nginx_fallo():
                nginx.vaciar()
                ronda_nginx[0] = next(rondas_nginx)
                medir("nginx fallo", por_nginx, ronda=ronda_nginx[0], cache="MISS")
                # nginx is done once the reply's file takes its name in the cache.
                arnes.esperar(lambda: os.path.exists(nginx.archivo(por_nginx, ronda_nginx[0])), 60, 0.01, "la caché")

            pasos = [lambda: medir("directo", directo), fallo,
                     lambda: medir("acierto", por_relevo), lambda: medir("local", local), nginx_fallo,
                     lambda: medir("nginx acierto", por_nginx, ronda=ronda_nginx[0], cache="HIT")]
            for i in range(rondas):
                # Each miss fills the cache that its hit (and the local read) use: it goes
                # first; the relay and nginx take turns, and direct comes first or last.
                orden = [0, 1, 2, 3, 4, 5] if i % 2 == 0 else [4, 5, 1, 3, 2, 0]
                for paso in orden:
                    pasos[paso]()
            med = {m: (statistics.median(v[0]), statistics.median(v[1])) for m, v in cifras.items()}
            for modo in modos:
                print(f"{nombre:>9} {modo:>14} {med[modo][0]:8.0f} {med[modo][1]:12.2f}")

            def razon(a, b, i):
                return statistics.median(x / y for x, y in zip(cifras[a][i], cifras[b][i]))

            def linea(a, b, meta=""):
                print(f"{nombre:>9}  {a} / {b}: caudal {razon(a, b, 0):.2f}x, "
                      f"primer byte {razon(a, b, 1):.2f}x{meta}")
            linea("fallo", "directo", " (meta: caudal >= 0.83x)")
            linea("nginx fallo", "directo")
            linea("fallo", "nginx fallo")
            linea("acierto", "directo")
            linea("nginx acierto", "directo")
            linea("acierto", "nginx acierto")
            linea("acierto", "local", " (meta: caudal >= 0.9x)")
        print(f"{banco.maquina()} (al terminar)")
    finally:
        relevo.stdin.close()
        relevo.wait(10)
        if nginx:
            nginx.cerrar()
        falsa.cerrar()
        shutil.rmtree(carpeta, ignore_errors=True)


if __name__ == "__main__":
    main()
