#!/usr/bin/env python3
"""How soon the music plays again after the page's web process is lost: the real program plays a
queue of local songs and its web process is killed (kill -9), once per start of the program so
that every loss is a first one (reloaded at once, no back-off). It times, from the kill, the new
page's start and the resumed track playing again, on the page's own clock (WebDriver's slow
attach after a loss adds nothing), and checks that the same queue and track came back near the
same position. Goal: music again within 15 s.

Beside it, from the same runs, the time a fresh start of the program takes to the first sound
with the same library: what an operator restarting the program by hand would wait at best.

Usage: python3 bench/resistencia/recuperacion.py [build folder] [losses, 5 by default]
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402

programa = banco.programa("src", "app", "rukcantarel")
PERDIDAS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
SONANDO_ANTES_S = 10
TITULOS = ("Alba", "Brisa", "Cumbre", "Duna")

# Times are the page's own (epoch ms), so a slow WebDriver attach after the loss adds nothing:
# the new page's start (its time origin) and when the resumed track began to play.
ETAPAS = """
const m = document.querySelector('video.kv-motor-audio');
const r = window.__rkReproductor;
const e = r && r.estado();
const c = r && r.contadores();
return {origen: performance.timeOrigin, sonando: !!(m && !m.paused && e && !e.preparando && c.inicios > 0),
        inicio: c ? c.ultimoInicio : 0, retomadas: c ? c.retomadas : 0, tiempo: m ? m.currentTime : 0,
        cola: e ? e.cola.map((p) => p.titulo) : [], actual: e && e.actual && e.actual.titulo};
"""


def seguir(prog, t0, limite=120):
    """Seconds from t0 to the page's start and to its music, and the reading then."""
    fin = time.time() + limite
    while time.time() < fin:
        try:
            v = prog.sesion(limite=5).ejecutar(ETAPAS)
        except (arnes.ErrorWebDriver, AssertionError, OSError):
            v = None
        if v and v["sonando"] and v["origen"] / 1000 > t0:
            return {"página": v["origen"] / 1000 - t0, "música": v["inicio"] / 1000 - t0}, v
        time.sleep(0.2)
    return {}, None


def main():
    print(f"Vuelta de la música tras perder la página: {PERDIDAS} pérdidas; {banco.maquina()}")
    with arnes.Pantalla() as pantalla, arnes.Hogar() as hogar:
        musica = hogar.carpeta("Música")
        for n, titulo in enumerate(TITULOS):
            arnes.ffmpeg("-f", "lavfi", "-i", f"sine=frequency={300 + 70 * n}:duration=600", "-c:a", "libmp3lame",
                         "-b:a", "96k", "-metadata", f"title={titulo}", os.path.join(musica, f"{titulo}.mp3"))
        hogar.ajustes_escribir({"fuente": "local", "carpetas": [musica], "repetir": "todas",
                                "portadaReposoSegundos": 0})
        registro = os.path.join(hogar.raiz, "programa.log")
        filas, frios = [], []
        for n in range(PERDIDAS):
            t0 = time.time()
            with arnes.ProgramaInspeccionado(pantalla, hogar, programa, registro=registro) as prog:
                s = prog.sesion(60)
                s.esperar_script("const c = window.__rkCatalogo; return c && !c.cargando && c.pistas.length >= 4 "
                                 "&& !!window.__rkReproductor", 120, "el catálogo")
                s.ejecutar("const c = window.__rkCatalogo, r = window.__rkReproductor; "
                           "for (const p of c.pistas) r.encolar(p); r.irA(1);")
                frio, _ = seguir(prog, t0)
                frios.append(frio.get("música", float("nan")))
                time.sleep(SONANDO_ANTES_S)
                antes = prog.sesion().ejecutar(ETAPAS)
                t = time.time()
                prog.matar_paginas()
                vistas, despues = seguir(prog, t)
                igual = bool(despues) and (despues["cola"], despues["actual"]) == (antes["cola"], antes["actual"])
                desfase = despues["tiempo"] - antes["tiempo"] if despues else float("nan")
                filas.append((vistas, igual, desfase))
                print(f"{n + 1}: arranque en frío hasta la música {frios[-1]:.1f} s; tras la pérdida: "
                      + ", ".join(f"{k} {v:.1f} s" for k, v in vistas.items())
                      + f"; misma cola y pista: {'sí' if igual else 'NO'}; posición {desfase:+.1f} s", flush=True)

        tiempos = [v.get("música", float("inf")) for v, _, _ in filas]
        frio = statistics.median(frios)
        print("\nde la pérdida a ... (s)")
        print(f"{'':<32} {'n':>3} {'mediana':>8} {'máx':>8}")
        for etapa in ("página", "música"):
            serie = [v[etapa] for v, _, _ in filas if etapa in v]
            if serie:
                print(f"{'la ' + etapa + ' nueva' if etapa == 'página' else 'la música otra vez':<32} {len(serie):>3} "
                      f"{statistics.median(serie):>8.1f} {max(serie):>8.1f}")
        print(f"{'arranque en frío hasta la música':<32} {len(frios):>3} {frio:>8.1f} {max(frios):>8.1f}")
        print(f"vuelta / arranque en frío: {statistics.median(tiempos) / frio:.2f}x; "
              f"dentro de 15 s: {sum(t <= 15 for t in tiempos)} de {len(tiempos)}; "
              f"misma cola y pista: {sum(1 for _, i, _ in filas if i)} de {len(filas)}")
        with open(registro, encoding="utf-8", errors="replace") as f:
            print(f"líneas de pérdida en el registro: {f.read().count('se perdió el proceso de la página')}")


if __name__ == "__main__":
    main()
