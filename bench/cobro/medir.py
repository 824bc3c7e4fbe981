#!/usr/bin/env python3
"""Paid play: the time a charge adds to the start of a server track, in the real program
against the fake account server on loopback. Each start does what the jukebox's player does:
the relay address first (stream_remoto), then the pre-play step (the advertising slot finds
no advertisement; with charging on, one ondal_credito with a new request id), then the
media element's source and play; measured from the start to the element's first time update
past 0. Median of 20 starts of each kind, taken in turns in the same run.

Usage: python3 bench/cobro/medir.py [build folder]   (after `make build`)
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402

programa = banco.programa("src", "app", "rukcantarel")
ARRANQUES = 20

ARRANCAR = """
const [ruta, cobrar, listo] = arguments;
(async () => {
  const m = window.__bancoMedio ??= Object.assign(document.createElement('video'), {muted: true});
  m.pause();
  const t0 = performance.now();
  const url = await window.__rk.invoke('stream_remoto', {ruta});
  if (cobrar) await window.__rk.invoke('ondal_credito', {t: ruta, solicitud: crypto.randomUUID()});
  const primera = new Promise((r) => {
    const f = () => { if (m.currentTime > 0) { m.removeEventListener('timeupdate', f); r(performance.now()); } };
    m.addEventListener('timeupdate', f);
  });
  m.src = url;
  m.load();
  await m.play();
  const t1 = await primera;
  m.pause();
  listo({ms: t1 - t0});
})().catch((e) => listo({error: String(e)}));
"""


def main():
    with arnes.Pantalla() as pantalla, arnes.Hogar() as hogar, arnes.CuentaFalsa() as falsa:
        falsa.sembrar(catalogo={"n": 4, "videos": 0, "segundos": 30}, cuentas=[{"usuario": "bar", "creditos": 100000}])
        hogar.config_programa()
        hogar.ajustes_escribir({"fuente": "servidor", "servidor": falsa.base, "token": "token-bar", "usuario": "bar",
                                "portadaReposoSegundos": 0})
        rutas = [p["path"] for p in falsa.control("GET", "/catalogo")]
        with arnes.abrir(pantalla, hogar, "#pantalla-cantarel", 60, "la rockola", programa=programa) as sesion:
            def arranque(i, cobrar):
                r = sesion.ejecutar_async(ARRANCAR, rutas[i % len(rutas)], cobrar)
                if "error" in r:
                    raise SystemExit(r["error"])
                return r["ms"]

            for i in range(4):  # warm-up: relay cache, decoders, connections
                arranque(i, i % 2 == 0)
            con, sin = [], []
            for i in range(ARRANQUES):
                con.append(arranque(i, True))
                sin.append(arranque(i + 1, False))
            print("arranque de una pista del servidor → primer timeupdate > 0 (ms)")
            print(f"{'':<22} {'n':>3} {'mediana':>9} {'p90':>9} {'mín':>9}")
            for nombre, t in (("con cobro", con), ("sin cobro", sin)):
                print(f"{nombre:<22} {len(t):>3} {statistics.median(t):>9.1f} {banco.percentil(t, 90):>9.1f} "
                      f"{min(t):>9.1f}")
            extra = statistics.median(con) - statistics.median(sin)
            print(f"añadido por el cobro: {extra:.1f} ms (meta: menos de 50 ms); "
                  f"con / sin: {statistics.median(con) / statistics.median(sin):.2f}x")
            cobros = [r for r in falsa.registro("/api/cantarel/credito") if r["metodo"] == "POST"]
            print(f"cobros registrados por el servidor falso: {len(cobros)}")


if __name__ == "__main__":
    main()
