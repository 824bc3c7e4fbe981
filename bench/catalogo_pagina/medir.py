#!/usr/bin/env python3
"""Catalogue load of the page in the real web view, for the benchmark libraries of 10,000 and
100,000 distinct files (bench/escaneo/preparar_biblioteca.sh).

For each library the real program starts with the local source on that folder and loads it
once (that first load scans). Then, REPS times, the root view's own load
(`cargarCatalogo`, with the back end's catalogue already cached) is timed from the call to:
  - estado:   the promise answered, the root view's state set;
  - pintado:  the jukebox screen committed the new catalogue and its next frame began (in the
              page);
  - dibujado: that frame drawn on the screen over the list (XDamage, watched from outside);
and the browsing index of that catalogue (normalised tracks and their keys, built once per
catalogue by the jukebox screens) is timed on its own. Beside it, in the same run, the plain
JSON form of the same command, from the call to the parsed value (the page's path before
the columns form). Peak memory is the web process's peak resident set during one load
(reset before it); WebKit gives pages no JS heap figure.

Usage: python3 bench/catalogo_pagina/medir.py [build folder]   (after `make build`)
       REPS=5, RK_BENCH_ESCANEO=/var/tmp/rk-bench-bibliotecas
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402

REPS = int(os.environ.get("REPS", "5"))

# One load through the root view; times in ms from the call.
CARGA = banco.guion_carga("""  // The jukebox screen shows its rows again once the new state is committed; the time is taken
  // after the frame that follows.
  let pintar = 0, region = null;
  const pintado = await new Promise((fin) => {
    const mirar = () => {
      const v = document.querySelector('#pantalla-cantarel');
      if (v && v.querySelector('.kv-fila') && !v.querySelector('.kv-carga-fase')) {
        pintar = performance.timeOrigin + performance.now();
        const r = (v.querySelector('.kv-lista-filas') || v).getBoundingClientRect();
        region = [r.left, r.top, r.width, r.height];
        setTimeout(() => fin(performance.now() - t0), 0);
      } else requestAnimationFrame(mirar);
    };
    requestAnimationFrame(mirar);
  });
  // The root view publishes its new state in an effect after the commit.
  for (let i = 0; i < 500 && (window.__rkCatalogo === d || window.__rkCatalogo.cargando); i++)
    await new Promise((r) => setTimeout(r, 10));
  const c = window.__rkCatalogo;
  if (c === d || c.cargando) throw new Error('la carga no cambió el estado');
  const t1 = performance.now();
  const indice = c.indice();
  const t2 = performance.now();
  indice.busquedas();
  const tBusqueda = performance.now() - t2;
  const tIndice = performance.now() - t1;
  listo({ok, inicio: performance.timeOrigin + t0, pintar, region, estado: tEstado, pintado, indice: tIndice, busqueda: tBusqueda, pistas: c.pistas.length, categorias: c.categorias.length,
         normalizadas: indice.normalizadas.length, generos: indice.generos.length, artistas: indice.artistas.length});
""")

# The plain JSON form of the same command, through the same bridge, to the parsed value.
PLANA = """
const listo = arguments[0];
const t0 = performance.now();
window.__rk.invoke('catalogo_local', {recargar: false, onProgress: new window.__rk.Channel(() => {})})
  .then((c) => listo({ms: performance.now() - t0, pistas: c.pistas.length}), (e) => listo({error: String(e)}));
"""


def medir(programa, nombre, carpeta):
    with arnes.Pantalla() as pantalla, arnes.Hogar() as hogar:
        banco.cache_guardada(hogar)
        hogar.ajustes_escribir({"fuente": "local", "carpetas": [carpeta], "portadaReposoSegundos": 0})
        with arnes.Sesion(pantalla, hogar, programa) as sesion:
            primera = banco.esperar_catalogo(sesion, 1800)
            web = banco.proceso_web(sesion)
            vigia = banco.Vigia(pantalla, arnes.ventana_x(pantalla))
            cargas, planas, picos = [], [], []
            for _ in range(REPS):
                base = banco.memoria_mb(web, "VmRSS") if web else 0.0
                reiniciado = web and banco.pico_reiniciar(web)
                vigia.marcas()
                r = sesion.ejecutar_async(CARGA)
                if "error" in r:
                    raise SystemExit(r["error"])
                cuadro = vigia.cuadro_en(int(r["pintar"] * 1000), *r["region"])
                r["dibujado"] = float("nan") if cuadro is None else cuadro / 1000 - r["inicio"]
                if reiniciado:
                    picos.append((banco.memoria_mb(web, "VmHWM"), base))
                cargas.append(r)
            vigia.cerrar()
            # The plain form last: its garbage must not count in the figures above.
            picos_planos = []
            for _ in range(REPS):
                reiniciado = web and banco.pico_reiniciar(web)
                p = sesion.ejecutar_async(PLANA)
                if "error" in p:
                    raise SystemExit(p["error"])
                planas.append(p["ms"])
                if reiniciado:
                    picos_planos.append(banco.memoria_mb(web, "VmHWM"))

    med = lambda k: statistics.median(c[k] for c in cargas)  # noqa: E731
    ultimo = cargas[-1]
    print(f"\n{nombre}: {ultimo['pistas']:,} pistas, {ultimo['categorias']} categorías; "
          f"{ultimo['generos']} géneros y {ultimo['artistas']:,} artistas tras normalizar")
    print(f"  primera carga al arrancar (incluye el escaneo): {primera:.1f} s")
    print(f"  carga de la página (catálogo ya escaneado), mediana de {REPS}, máx.:")
    for clave, texto in (("estado", "llamada → estado fijado"), ("pintado", "llamada → lista pintada (página)"),
                         ("dibujado", "llamada → lista en la pantalla")):
        print(f"    {texto:<32} {med(clave):8.0f} ms  (máx. {max(c[clave] for c in cargas):.0f})"
              + ("   objetivo < 1500 ms con 100.000 pistas" if clave == "dibujado" else ""))
    print(f"    {'índice de navegación (una vez)':<32} {med('indice'):8.0f} ms  (máx. {max(c['indice'] for c in cargas):.0f})")
    print(f"    {'claves de búsqueda (una vez)':<32} {med('busqueda'):8.0f} ms  (en segundo plano tras el índice)")
    usable = statistics.median(c["dibujado"] + c["indice"] for c in cargas)
    print(f"    {'en la pantalla + índice':<32} {usable:8.0f} ms")
    plana = statistics.median(planas)
    print(f"  forma plana del mismo comando, llamada → valor: {plana:.0f} ms "
          f"(razón plana / columnas hasta el estado: {plana / med('estado'):.2f})")
    if picos:
        hwm, base = max(picos)
        print(f"  memoria del proceso web: pico {hwm:.0f} MB durante una carga (residente antes: {base:.0f} MB)")
        if picos_planos:
            print(f"    con la forma plana, sólo la llamada: pico {max(picos_planos):.0f} MB")
    else:
        print("  memoria del proceso web: no se pudo leer")


def main():
    banco.bibliotecas_preparar()
    programa = banco.programa("src", "app", "rukcantarel")
    print(f"Carga del catálogo en la página ({banco.maquina()})")
    medir(programa, "10.000 archivos", banco.biblioteca(10_000))
    medir(programa, "100.000 archivos", banco.biblioteca(100_000))


if __name__ == "__main__":
    main()
