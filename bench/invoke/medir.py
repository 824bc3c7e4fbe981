#!/usr/bin/env python3
"""Round-trip time of a page command through the real web view: a small answer, and a real
catalogue answer of 10 MB (track records with accents and numbers, written by the catalogue's
own writer, as the catalogue commands answer). Each call is timed in the page from invoke to
the parsed value. Beside it, in the same run and the same page:
  - fetch:  the same bytes from a loopback HTTP server, fetch() and response.json() (what a
            page gets without the bridge);
  - parse:  JSON.parse of the same text already in the page (the floor of any transport).
The CPU time and the fresh memory pages (minor faults) of the program and of the web process
per 10 MB call are printed too: on a loaded machine they move less than the times.

Usage: python3 bench/invoke/medir.py [build folder]   (after `make build`)
       PEQUENOS=1000, GRANDES=30
"""
import http.server
import os
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402
from banco import percentil  # noqa: E402

programa = banco.programa("tests", "e2e", "rukcantarel_prueba")
PEQUENOS = int(os.environ.get("PEQUENOS", "1000"))
GRANDES = int(os.environ.get("GRANDES", "30"))
BYTES = 10_000_000

# `veces` calls of one way of getting the value; times in ms.
MEDIR = """
const [modo, cmd, args, url, veces, listo] = arguments;
const tiempos = [];
const una = {
  invoke: () => window.__rk.invoke(cmd, args),
  fetch: () => fetch(url, {cache: 'no-store'}).then((r) => r.json()),
  parse: () => JSON.parse(window.__rkBancoTexto),
}[modo];
(async () => {
  for (let i = 0; i < veces; i++) {
    const t = performance.now();
    await una();
    tiempos.push(performance.now() - t);
  }
  listo({tiempos});
})().catch((e) => listo({error: String(e)}));
"""

# The answer's text, kept in the page for the floor and handed to the HTTP server.
TEXTO = """
const [cmd, args, listo] = arguments;
window.__rk.invoke(cmd, args).then((v) => {
  window.__rkBancoTexto = JSON.stringify(v);
  listo({texto: window.__rkBancoTexto, pistas: v.pistas.length});
}, (e) => listo({error: String(e)}));
"""


class Servidor(http.server.ThreadingHTTPServer):
    """Serves one body on loopback, to any origin."""

    def __init__(self, cuerpo):
        self.cuerpo = cuerpo
        super().__init__(("127.0.0.1", 0), _Manejador)
        threading.Thread(target=self.serve_forever, daemon=True).start()

    @property
    def url(self):
        return f"http://127.0.0.1:{self.server_address[1]}/catalogo.json"


class _Manejador(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):  # noqa: N802
        self.send_response(200)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(self.server.cuerpo)))
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(self.server.cuerpo)

    def log_message(self, *_):
        pass


def procesos(sesion):
    """The program's window process and its web process."""
    web = banco.proceso_web(sesion)
    ventana = arnes.proceso_ventana(sesion.driver.pid)
    if ventana is None:
        raise SystemExit("no se encontró el programa")
    return ventana, web


def uso(pid):
    """(minor faults, CPU seconds) of one process so far."""
    c = banco._estado(pid)
    return int(c[7]), (int(c[11]) + int(c[12])) / os.sysconf("SC_CLK_TCK")


def medir(sesion, modo, veces, tanda, cmd="", args=None, url=""):
    tiempos = []
    while len(tiempos) < veces:
        r = sesion.ejecutar_async(MEDIR, modo, cmd, args or {}, url, min(tanda, veces - len(tiempos)))
        if "error" in r:
            raise SystemExit(f"{modo}: {r['error']}")
        tiempos += r["tiempos"]
    return tiempos


def main():
    print(f"Viaje de un comando por el puente ({banco.maquina()} al empezar)")
    with arnes.Pantalla() as pantalla, arnes.Hogar() as hogar, arnes.Sesion(pantalla, hogar, programa) as sesion:
        sesion.esperar_script("return !!window.__rk", que="la página")
        programa_pid, web = procesos(sesion)
        args = {"bytes": BYTES}
        r = sesion.ejecutar_async(TEXTO, "prueba_grande", args)
        if "error" in r:
            raise SystemExit(r["error"])
        cuerpo = r["texto"].encode()
        servidor = Servidor(cuerpo)
        print(f"  respuesta grande: catálogo de {r['pistas']:,} pistas, {len(cuerpo) / 1e6:.1f} MB de JSON")

        pequenos = medir(sesion, "invoke", PEQUENOS, 200, "prueba_eco", {"valor": {"a": 1}})
        antes = [uso(programa_pid), uso(web)]
        grandes = medir(sesion, "invoke", GRANDES, 3, "prueba_grande", args)
        despues = [uso(programa_pid), uso(web)]
        fetch = medir(sesion, "fetch", GRANDES, 3, url=servidor.url)
        parse = medir(sesion, "parse", GRANDES, 5)
        servidor.shutdown()

    fila = lambda nombre, v: print(f"  {nombre:<44} {len(v):>5} {percentil(v, 50):9.1f} {percentil(v, 99):9.1f}")  # noqa: E731
    print(f"  {'':<44} {'n':>5} {'p50 ms':>9} {'p99 ms':>9}")
    fila("pequeño (prueba_eco)", pequenos)
    fila("10 MB por el puente, invoke → valor", grandes)
    fila("10 MB por fetch de HTTP en loopback → valor", fetch)
    fila("10 MB, sólo JSON.parse en la página", parse)
    print(f"  razón puente / fetch (p50): {percentil(grandes, 50) / percentil(fetch, 50):.2f};"
          f" puente / JSON.parse: {percentil(grandes, 50) / percentil(parse, 50):.2f}; objetivo del puente p50 < 150 ms")
    for nombre, (f0, c0), (f1, c1) in zip(("programa", "proceso web"), antes, despues):
        print(f"  por llamada de 10 MB, {nombre}: CPU {(c1 - c0) * 1000 / GRANDES:.0f} ms,"
              f" páginas nuevas {(f1 - f0) / GRANDES:,.0f} ({(f1 - f0) * 4096 / GRANDES / 1e6:.0f} MB)")
    print(f"  ({banco.maquina()} al terminar)")


if __name__ == "__main__":
    main()
