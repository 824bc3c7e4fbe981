#!/usr/bin/env python3
"""Round-trip time of a page command through the real web view: a small answer and a
10 MB JSON answer. Prints p50 and p99 in milliseconds.

Usage: python3 bench/invoke/medir.py [build folder]   (after `make build`)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402

programa = banco.programa("tests", "e2e", "rukcantarel_prueba")

MEDIR = """
const [cmd, args, veces, listo] = arguments;
const tiempos = [];
(async () => {
  for (let i = 0; i < 5; i++) await window.__rk.invoke(cmd, args);
  for (let i = 0; i < veces; i++) {
    const t = performance.now();
    await window.__rk.invoke(cmd, args);
    tiempos.push(performance.now() - t);
  }
  tiempos.sort((a, b) => a - b);
  const p = q => tiempos[Math.min(tiempos.length - 1, Math.floor(q * tiempos.length))];
  listo({p50: p(0.5), p99: p(0.99), n: tiempos.length});
})().catch(e => listo({error: String(e)}));
"""


def main():
    with arnes.Pantalla() as pantalla, arnes.Hogar() as hogar, arnes.Sesion(pantalla, hogar, programa) as sesion:
        sesion.esperar_script("return !!window.__rk", que="la página")
        casos = [("pequeño", "prueba_eco", {"valor": {"a": 1}}, 1000),
                 ("10 MB", "prueba_grande", {"bytes": 10_000_000}, 30)]
        print(f"{'respuesta':<10} {'n':>5} {'p50 ms':>9} {'p99 ms':>9}")
        for nombre, cmd, args, veces in casos:
            r = sesion.ejecutar_async(MEDIR, cmd, args, veces)
            if "error" in r:
                raise SystemExit(r["error"])
            print(f"{nombre:<10} {r['n']:>5} {r['p50']:>9.2f} {r['p99']:>9.2f}")


if __name__ == "__main__":
    main()
