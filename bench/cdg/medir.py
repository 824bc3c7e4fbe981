#!/usr/bin/env python3
"""CD+G decode speed in the real web view, as a multiple of real time (300 packets a second).

A generated three-minute .cdg (54,000 packets, every one an instruction: the worst case) is
served by the local media server and decoded by the page's decoder:
- "salto": one call to the file's end (a seek), then one copy to a 300 x 216 canvas;
- "cuadros": one call per display frame at 60 frames a second, each changed picture copied
  to the canvas, as the external screen does while a song plays.
Beside it, in the same run, ffmpeg's CD+G decoder over the same file (one picture per packet,
to the null output; the process start is included).

Usage: python3 bench/cdg/medir.py [build folder]   (after `make build`)
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402
import cdg_sintetico  # noqa: E402

programa = banco.programa("tests", "e2e", "rukcantarel_paginas_prueba")
SEGUNDOS = 180
VECES = 9

MEDIR = """
const [ruta, modo, veces, listo] = arguments;
window.__bancoCdg.medir(ruta, modo, veces).then(v => listo({v}), e => listo({error: String(e)}));
"""


def linea(nombre, ms_lista, extra=""):
    ms = statistics.median(ms_lista)
    print(f"{nombre:<34} {ms:>9.1f} ms  {SEGUNDOS * 1000 / ms:>8.0f}x tiempo real  "
          f"(mín {min(ms_lista):.1f}, máx {max(ms_lista):.1f}){extra}")
    return ms


def main():
    with arnes.Pantalla() as pantalla, arnes.Hogar() as hogar:
        carpeta = os.path.join(hogar.raiz, "Karaoke")
        os.makedirs(carpeta)
        ruta = os.path.join(carpeta, "tres minutos.cdg")
        cdg_sintetico.escribir(ruta, SEGUNDOS)
        print(f"archivo: {os.path.getsize(ruta) // 24} paquetes ({SEGUNDOS} s a 300 paquetes/s)")
        with arnes.Sesion(pantalla, hogar, programa) as sesion:
            sesion.esperar_script("return !!window.__rk", que="la página")
            ajustes = sesion.invocar("ajustes_leer")["value"]
            ajustes.update(carpetas=[carpeta], fuente="local")
            sesion.invocar("ajustes_guardar", {"ajustes": ajustes})
            sesion.ir("/pruebas-e2e/cdg.html")
            sesion.esperar_script("return !!window.__bancoCdg", 30, que="el banco")
            resultados = {}
            for modo in ("salto", "cuadros", "sin-lienzo"):
                r = sesion.ejecutar_async(MEDIR, ruta, modo, 2)  # warm-up: the JIT
                r = sesion.ejecutar_async(MEDIR, ruta, modo, VECES)
                if "error" in r:
                    raise SystemExit(f"{modo}: {r['error']}")
                resultados[modo] = r["v"]

        ffmpeg = []
        for _ in range(VECES):
            t = time.perf_counter()
            subprocess.run(["ffmpeg", "-v", "error", "-i", ruta, "-f", "null", "-"], check=True, timeout=300)
            ffmpeg.append((time.perf_counter() - t) * 1000)

        print(f"mediana de {VECES} vueltas (WebKit redondea performance.now() a 1 ms)")
        salto = linea("vista web, salto al final", [v["ms"] for v in resultados["salto"]])
        copias = resultados["cuadros"][0]["copias"]
        cuadros = linea("vista web, 60 cuadros/s + lienzo", [v["ms"] for v in resultados["cuadros"]],
                        f"  {copias} imágenes copiadas")
        linea("vista web, 60 cuadros/s sin lienzo", [v["ms"] for v in resultados["sin-lienzo"]])
        par = linea("ffmpeg (una imagen por paquete)", ffmpeg)
        print(f"meta ≥ 100x: salto {SEGUNDOS * 1000 / salto:.0f}x, cuadros {SEGUNDOS * 1000 / cuadros:.0f}x; "
              f"ffmpeg / nuestro (cuadros): {par / cuadros:.1f}x")


if __name__ == "__main__":
    main()
