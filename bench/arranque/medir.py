#!/usr/bin/env python3
"""Cold start to first contentful paint, as seen on the screen, without WebDriver.

Each run starts a new process on a private Xvfb display with openbox and watches the screen
with vigia_pintado: when the window appears, when the page's pixels replace the empty frame
(first paint), when the loading screen's text shows (first contentful paint), and so how long
the empty grey frame is visible. Three cases, interleaved run by run so a busy machine
weighs on all of them alike:
  - nueva: the real program in a fresh home (a new installation: no settings, no web cache);
  - usada: the real program in a home that has already run it once (the daily start);
  - piso:  a bare WebKitGTK window showing a one-line page, the floor under any program
           built on this web view.
Prints every run, the medians and our ratio to the floor.

Usage: python3 bench/arranque/medir.py [build folder] [runs] [program]
  (after `make build`; runs=10; program: another build of rukcantarel to measure instead,
  for a before/after comparison)
"""
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402

veces = int(sys.argv[2]) if len(sys.argv) > 2 else 10
programa = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else banco.programa("src", "app", "rukcantarel")
piso = banco.programa("bench", "arranque", "piso_webkit")
vigia = banco.programa("bench", "arranque", "vigia_pintado")
CAMPOS = ("ventana_ms", "pintado_ms", "contenido_ms", "gris_ms")


def mirar(pantalla, hogar, binario):
    r = subprocess.run([vigia, binario], env=hogar.entorno(pantalla.display),
                       capture_output=True, text=True, timeout=90)
    if r.returncode != 0:
        raise SystemExit(f"vigia_pintado {binario}: {r.stderr.strip()}")
    return dict(par.split("=", 1) for par in r.stdout.split())


def main():
    with arnes.Pantalla() as pantalla, arnes.Hogar() as usada:
        mirar(pantalla, usada, programa)  # also warms the system's file cache
        filas = {"nueva": [], "usada": [], "piso": []}
        print(f"{'caso':<6} {'vez':>3} {'ventana':>8} {'pintado':>8} {'contenido':>10} {'gris':>6}  marco   (ms)")
        for i in range(veces):
            for caso in filas:
                if caso == "nueva":
                    with arnes.Hogar() as hogar:
                        f = mirar(pantalla, hogar, programa)
                else:
                    f = mirar(pantalla, usada, programa if caso == "usada" else piso)
                filas[caso].append(f)
                print(f"{caso:<6} {i + 1:>3} " + " ".join(
                    f"{float(f[k]):>{w}.0f}" for k, w in zip(CAMPOS, (8, 8, 10, 6))) + f"  {f['marco']}")
        med = {c: {k: statistics.median(float(f[k]) for f in fs) for k in CAMPOS} for c, fs in filas.items()}
        print(f"\nmedianas de {veces} arranques en frío (ms):")
        print(f"{'caso':<6} {'ventana':>8} {'pintado':>8} {'contenido':>10} {'gris':>6}")
        for c, m in med.items():
            print(f"{c:<6} " + " ".join(f"{m[k]:>{w}.0f}" for k, w in zip(CAMPOS, (8, 8, 10, 6))))
        for c in ("nueva", "usada"):
            print(f"{c}: primer pintado con contenido a {med[c]['contenido_ms']:.0f} ms "
                  f"({med[c]['contenido_ms'] / med['piso']['contenido_ms']:.2f}x el piso de WebKitGTK); "
                  f"marco gris visible {med[c]['gris_ms']:.0f} ms")


if __name__ == "__main__":
    main()
