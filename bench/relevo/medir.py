#!/usr/bin/env python3
"""The relay of server tracks beside curl fetching the same file from the origin directly, and
beside nginx as a caching reverse proxy of the same origin (what one would set up instead of the
relay). The origin is nginx serving the track as a static file (sendfile from the page cache),
so that it is not what limits a miss and the relay's own cost shows; the fake account server's
media path builds each answer in memory and was the bottleneck. For a 5 MB and a 100 MB track on
loopback, and a 5 MB track that the origin sends at 4 MB/s (an account server over the
internet), alternating rounds of:
  directo        curl from the origin's media path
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

# (name, bytes of the track, rounds, the origin's rate limit or none for as fast as it can)
TAMANOS = [("5 MB", 5_000_000, 30, None), ("100 MB", 100_000_000, 12, None), ("5 MB 4/s", 5_000_000, 6, "4m")]


def mp3_escribir(ruta, tamano):
    """A silent MP3 of about `tamano` bytes: an ID3 tag and 32 kbit/s mono frames."""
    cuadro = bytes([0xFF, 0xFB, 0x10, 0xC0]) + bytes(100)
    titulo = b"\x03Pista de prueba"
    etiqueta = b"TIT2" + len(titulo).to_bytes(4, "big") + b"\x00\x00" + titulo
    with open(ruta, "wb") as f:
        f.write(b"ID3\x04\x00\x00" + len(etiqueta).to_bytes(4, "big") + etiqueta)
        f.write(cuadro * (tamano // len(cuadro)))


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


def nginx_arrancar(carpeta, servidor, http=""):
    """nginx on a free loopback port with one `server` block of its own (and `http`, more of the
    http block), run as this user (as root its workers would otherwise drop to nobody); answers
    (process, base address)."""
    os.makedirs(carpeta, exist_ok=True)
    puerto = banco.puerto_libre()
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
  sendfile on;
  client_body_temp_path {carpeta}/cuerpo;
  proxy_temp_path {carpeta}/proxy;
  fastcgi_temp_path {carpeta}/fastcgi;
  uwsgi_temp_path {carpeta}/uwsgi;
  scgi_temp_path {carpeta}/scgi;
{http}
  server {{
    listen 127.0.0.1:{puerto};
{servidor}
  }}
}}
""")
    proceso = subprocess.Popen([banco.nginx_programa(), "-p", carpeta, "-c", conf, "-g", "daemon off;"])
    fin = time.time() + 10
    while True:
        try:
            socket.create_connection(("127.0.0.1", puerto), 0.5).close()
            return proceso, f"http://127.0.0.1:{puerto}"
        except OSError:
            if proceso.poll() is not None or time.time() > fin:
                raise SystemExit("nginx no arrancó")
            time.sleep(0.05)


class Origen:
    """The account server's media path as nginx serving files: /player/media?f=NAME answers
    the file NAME of `carpeta` with ranges, at `lento`'s rate when that argument is 1."""

    def __init__(self, carpeta, archivos):
        self.proceso, self.base = nginx_arrancar(os.path.join(carpeta, "nginx-origen"), f"""
    types {{ audio/mpeg mp3; }}
    location = /player/media {{
      root {archivos};
      limit_rate $tasa;
      add_header Cache-Control no-store;
      try_files /$arg_f =404;
    }}""", "  map $arg_lento $tasa { default 0; 1 4m; }")

    def cerrar(self):
        self.proceso.terminate()
        self.proceso.wait(10)


class NginxCache:
    """nginx as a caching reverse proxy of the origin, with its cache in `carpeta`."""

    def __init__(self, carpeta, origen):
        self.cache = os.path.join(carpeta, "cache")
        os.makedirs(self.cache)
        zona = f"  proxy_cache_path {self.cache} levels=1:2 keys_zone=relevo:10m max_size=4g inactive=1h use_temp_path=off;"
        self.proceso, self.base = nginx_arrancar(carpeta, f"""
    location / {{
      proxy_pass {origen};
      proxy_http_version 1.1;
      proxy_cache relevo;
      proxy_cache_valid 200 1h;
      # The origin says no-store, as the account server does; the relay keeps tracks all the same.
      proxy_ignore_headers Cache-Control Expires Set-Cookie;
      # A key of each round's own: every miss is a miss.
      proxy_cache_key $request_uri|$http_x_ronda;
      add_header X-Cache $upstream_cache_status always;
    }}""", zona)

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
    archivos = os.path.join(carpeta, "origen")
    os.makedirs(audio)
    os.makedirs(archivos)
    relevo = subprocess.Popen([programa, audio], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    base = relevo.stdout.readline().strip()
    origen = nginx = None
    try:
        for nombre, tamano, _, _ in TAMANOS:
            mp3_escribir(os.path.join(archivos, f"{tamano}.mp3"), tamano)
        origen = Origen(carpeta, archivos)
        nginx = NginxCache(os.path.join(carpeta, "nginx"), origen.base)
        print(f"{banco.maquina()} (al empezar)")
        print(f"{'pista':>9} {'modo':>14} {'MB/s':>8} {'TTFB p50 ms':>12}")
        rondas_nginx = iter(range(1 << 30))
        for nombre, tamano, rondas, tasa in TAMANOS:
            ruta = f"/player/media?f={tamano}.mp3" + ("&lento=1" if tasa else "")
            directo = f"{origen.base}{ruta}&token=token-bar"
            por_nginx = f"{nginx.base}{ruta}&token=token-bar"
            relevo.stdin.write(f"{origen.base} token-bar {ruta}\n")
            relevo.stdin.flush()
            por_relevo = relevo.stdout.readline().strip()
            if not por_relevo.startswith("http"):
                raise SystemExit(por_relevo)
            entrada = os.path.join(audio, hashlib.sha256(ruta.encode()).hexdigest() + ".audio")
            local = base + "/" + urllib.parse.quote(entrada, safe="/")
            curl(directo)  # all read the file from the page cache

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
        for n in (nginx, origen):
            if n:
                n.cerrar()
        shutil.rmtree(carpeta, ignore_errors=True)


if __name__ == "__main__":
    main()
