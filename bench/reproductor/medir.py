#!/usr/bin/env python3
"""The page's player in the real web view:
1. start time: from the player's start of a local track (tocar) to the element's first
   time update past 0, median of 20 starts, beside a bare media element outside the player
   and its audio graph playing the same addresses in the same run;
2. the visualiser's cost per frame (analyser read + drawing on a 320 x 90 canvas), with and
   without rasterising every frame.

Usage: python3 bench/reproductor/medir.py [build folder]   (after `make build`)
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402

programa = banco.programa("tests", "e2e", "rukcantarel_paginas_prueba")
ARRANQUES = 20

CUADROS = "return window.__banco.cuadrosDibujados()"
MEDIR = """
const [metodo, args, listo] = arguments;
Promise.resolve(window.__banco[metodo](...args)).then(v => listo({v}), e => listo({error: String(e)}));
"""


def llamar(sesion, metodo, *args):
    r = sesion.ejecutar_async(MEDIR, metodo, list(args))
    if "error" in r:
        raise SystemExit(f"{metodo}: {r['error']}")
    return r["v"]


def resumen(nombre, tiempos):
    mediana = statistics.median(tiempos)
    print(f"{nombre:<28} {len(tiempos):>3} {mediana:>9.1f} {banco.percentil(tiempos, 90):>9.1f} {min(tiempos):>9.1f}")
    return mediana


def main():
    with arnes.Pantalla() as pantalla, arnes.Hogar() as hogar:
        musica = os.path.join(hogar.raiz, "Música")
        os.makedirs(musica)
        rutas = []
        for n, hz in enumerate((440, 660), 1):
            ruta = os.path.join(musica, f"pista {n}.mp3")
            arnes.ffmpeg("-f", "lavfi", "-i", f"sine=frequency={hz}:duration=60", "-c:a", "libmp3lame", "-b:a", "192k",
                         "-metadata", f"title=Pista {n}", ruta)
            rutas.append(ruta)
        with arnes.Sesion(pantalla, hogar, programa) as sesion:
            sesion.esperar_script("return !!window.__rk", que="la página")
            ajustes = sesion.invocar("ajustes_leer")["value"]
            ajustes.update(carpetas=[musica], fuente="local", aleatorio=False, repetir="no", fundidoSeg=0)
            sesion.invocar("ajustes_guardar", {"ajustes": ajustes})
            sesion.ir("/pruebas-e2e/reproductor.html")
            sesion.esperar_script("return !!(window.__banco && window.__banco.listo)", 30, que="el banco")
            pistas = sorted(sesion.ejecutar("return window.__banco.pistas"), key=lambda p: p["titulo"])
            ids = [p["id"] for p in pistas]
            urls = [sesion.invocar("url_local", {"ruta": r})["value"] for r in rutas]

            for i in range(3):  # warm-up: decoders loaded, audio graph built
                llamar(sesion, "medirArranque", ids[i % 2])
                llamar(sesion, "medirElementoSolo", urls[i % 2])
            reproductor, solo = [], []
            for i in range(ARRANQUES):
                reproductor.append(llamar(sesion, "medirArranque", ids[i % 2]))
                solo.append(llamar(sesion, "medirElementoSolo", urls[i % 2]))
            print("play → primer timeupdate > 0 (ms; WebKit redondea performance.now() a 1 ms)")
            print(f"{'':<28} {'n':>3} {'mediana':>9} {'p90':>9} {'mín':>9}")
            m1 = resumen("reproductor (con grafo)", reproductor)
            m2 = resumen("elemento solo", solo)
            print(f"reproductor / elemento solo: {m1 / m2:.2f}x")
            cadenas = sesion.ejecutar("return window.__banco.cadenas()")
            print(f"grafo de audio: {len(cadenas)} cadena(s), contexto {cadenas[0]['estado'] if cadenas else '-'}")

            print()
            print("visualizador, costo por cuadro (lienzo 320 x 90, analizador vivo)")
            costos = {}
            for modo, nombre, n, reducido in (
                    ("dibujo", "analizador + órdenes de dibujo", 3000, False),
                    ("rasterizado", "lo mismo + rasterizar y leer 1 px", 300, False),
                    ("reducido", "  sin brillo (movimiento reducido)", 300, True),
                    ("lectura", "solo leer 1 px de vuelta", 300, False)):
                r = llamar(sesion, "medirOndas", n, "rasterizado" if modo == "reducido" else modo, reducido)
                costos[modo] = ms = r["msPorCuadro"]
                sonido = f"  ({r['cuadrosConSonido']}/{n} con sonido)" if modo != "lectura" else ""
                print(f"{nombre:<36} {ms * 1000:>8.0f} µs/cuadro{sonido}")
            raster = max(0.0, costos["rasterizado"] - costos["lectura"])
            reducido = max(0.0, costos["reducido"] - costos["lectura"])
            print(f"hilo de la página a 30 cuadros/s: {costos['dibujo'] * 30 / 10:.2f} % de un núcleo; "
                  f"rasterizado estimado {raster * 1000:.0f} µs/cuadro ({raster * 30 / 10:.2f} %), "
                  f"sin brillo {reducido * 1000:.0f} µs/cuadro (a 10 cuadros/s: {reducido * 10 / 10:.2f} %)")

            # The whole program (page, compositor, audio) while the same track plays: nothing
            # animated, the visualiser, and the cheapest animation at the same frame rate.
            llamar(sesion, "medirArranque", ids[0])
            fases = ("sin animación", "visualizador", "cuadrito que cambia de color")
            medidas = {f: [0.0, 0.0] for f in fases}
            rondas = 3
            for _ in range(rondas):
                for fase in fases:
                    sesion.ejecutar("window.__banco.ondasActivas(arguments[0] === 'visualizador');"
                                    "window.__banco.animacionMinima(arguments[0] === 'cuadrito que cambia de color');",
                                    fase)
                    time.sleep(0.5)
                    c0, f0, t0 = banco.cpu_segundos(sesion.driver.pid), sesion.ejecutar(CUADROS), time.time()
                    time.sleep(5)
                    c1, f1, t1 = banco.cpu_segundos(sesion.driver.pid), sesion.ejecutar(CUADROS), time.time()
                    medidas[fase][0] += (c1 - c0) / (t1 - t0) / rondas
                    medidas[fase][1] += (f1 - f0) / (t1 - t0) / rondas
            print()
            print("programa entero con música (todas sus tareas), % de un núcleo")
            base = medidas["sin animación"][0]
            por_cuadro = {}
            for fase in fases:
                cpu, cps = medidas[fase]
                extra = f"  {cps:4.1f} cuadros/s" if cps else ""
                if cps:
                    por_cuadro[fase] = max(0.0, cpu - base) / cps * 1e6
                    extra += f"  {por_cuadro[fase]:7.0f} µs por cuadro"
                print(f"{fase:<30} {cpu * 100:6.1f} %{extra}")
            ref = por_cuadro.get("cuadrito que cambia de color", 0)
            if ref:
                print(f"visualizador / cuadrito: {por_cuadro['visualizador'] / ref:.2f}x")


if __name__ == "__main__":
    main()
