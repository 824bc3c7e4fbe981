#!/usr/bin/env python3
"""A held arrow key on the jukebox screen with the 100,000-file library, in the real web view.

The real program starts with the local source on the scan benchmark's 100,000-file library
(bench/escaneo/preparar_biblioteca.sh) and loads it. Then, in each skin, PASOS held-key steps
are sent the way the window delivers them (a keydown with repeat set, to the window, so the root
view's key layer resolves it and the jukebox's one listener moves the selection), and each step
is timed from the key to:
  - trabajo: the new selection committed and laid out (the selected row measured), which is
    the page's own work for one step;
  - cuadro:  the next frame after that commit, which also holds the wait for the screen's next
    refresh (up to 16.7 ms at 60 Hz); the same wait with no key is printed beside it.
Left and right (the next artist: the whole catalogue filtered again) are timed the same way,
PASOS_BLOQUE steps each. The steps start once the catalogue index has finished the search keys
it works out in the background after a load. WebKit rounds performance.now() to 1 ms.

Usage: python3 bench/cantarel/medir.py [build folder]   (after `make build`)
       PASOS=500, PASOS_BLOQUE=60, RK_BENCH_ESCANEO=/var/tmp/rk-bench-escaneo
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402
from banco import percentil  # noqa: E402

PASOS = int(os.environ.get("PASOS", "500"))
PASOS_BLOQUE = int(os.environ.get("PASOS_BLOQUE", "60"))

# Sends `n` held-key steps of one key and times each; answers the times in ms.
PASOS_JS = """
const [codigo, n, listo] = arguments;
const kv = () => document.querySelector('#pantalla-cantarel');
const cuadro = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
const huella = () => { const v = kv(); return v.dataset.seleccion + '|' + v.dataset.artista; };
// Resolves when the view commits another selection or artist: a mutation observer runs right
// after the commit, so nothing polls the page while it works.
const cambio = (antes) => new Promise((resolver, fallar) => {
  const o = new MutationObserver(() => {
    if (huella() === antes) return;
    o.disconnect();
    clearTimeout(limite);
    resolver();
  });
  o.observe(kv(), {attributes: true, attributeFilter: ['data-seleccion', 'data-artista']});
  const limite = setTimeout(() => { o.disconnect(); fallar(new Error('la selección no cambió con ' + codigo)); }, 5000);
});
(async () => {
  const trabajo = [], hastaCuadro = [];
  await cuadro();
  for (let i = 0; i < n; i++) {
    const listo = cambio(huella());
    const t0 = performance.now();
    window.dispatchEvent(new KeyboardEvent('keydown', {code: codigo, key: codigo, repeat: i > 0, bubbles: true, cancelable: true}));
    await listo;
    const fila = kv().querySelector('.kv-fila-elegida');
    if (fila) fila.getBoundingClientRect();
    trabajo.push(performance.now() - t0);
    await cuadro();
    hastaCuadro.push(performance.now() - t0);
    // Back to the first row (untimed) at the end of the list, so that every step moves: the
    // queue key twice leaves the selection on the first row.
    const sel = Number(kv().dataset.seleccion);
    if (codigo === 'ArrowDown' && sel >= Math.min(390, kv().querySelectorAll('.kv-fila').length - 1)) {
      for (const r of [false, false]) {
        window.dispatchEvent(new KeyboardEvent('keydown', {code: 'KeyL', key: 'l', repeat: r, bubbles: true, cancelable: true}));
        await cuadro();
      }
      await cuadro();
    }
  }
  listo({trabajo, cuadro: hastaCuadro, filas: kv().querySelectorAll('.kv-fila').length});
})().catch((e) => listo({error: String(e)}));
"""


def pasos(sesion, codigo, n, tanda=40):
    """n steps in batches (one script call each stays well inside WebDriver's time limit)."""
    total = {"trabajo": [], "cuadro": [], "filas": 0}
    while len(total["trabajo"]) < n:
        r = sesion.ejecutar_async(PASOS_JS, codigo, min(tanda, n - len(total["trabajo"])))
        if "error" in r:
            raise SystemExit(r["error"])
        total["trabajo"] += r["trabajo"]
        total["cuadro"] += r["cuadro"]
        total["filas"] = r["filas"]
    return total


def resumen(nombre, r):
    t, c = r["trabajo"], r["cuadro"]
    objetivo = "cumple" if percentil(t, 99) < 16 else "NO cumple"
    print(f"  {nombre:<34} trabajo p50 {percentil(t, 50):5.1f} ms  p99 {percentil(t, 99):5.1f} ms  "
          f"máx. {max(t):5.1f}  | hasta el cuadro p50 {percentil(c, 50):5.1f}  p99 {percentil(c, 99):5.1f} ms"
          f"  ({len(t)} pasos; objetivo p99 < 16 ms: {objetivo})")


def main():
    banco.bibliotecas_preparar()
    programa = banco.programa("src", "app", "rukcantarel")
    carpeta = os.path.join(banco.DATOS_ESCANEO, "biblioteca100k")
    print(f"Pasos de tecla en la rockola ({banco.maquina()})")
    with arnes.Pantalla() as pantalla, arnes.Hogar() as hogar:
        banco.cache_guardada(hogar)
        hogar.ajustes_escribir({"fuente": "local", "carpetas": [carpeta], "skin": "sotaval"})
        with arnes.Sesion(pantalla, hogar, programa) as sesion:
            t = time.time()
            sesion.esperar_script(
                "const c = window.__rkCatalogo; return c && !c.cargando && c.pistas.length > 0 "
                "&& document.querySelectorAll('#pantalla-cantarel .kv-fila').length > 0",
                limite=900, que="la primera carga")
            pistas = sesion.ejecutar("return window.__rkCatalogo.pistas.length")
            print(f"{pistas:,} pistas; primera carga (con el escaneo) {time.time() - t:.1f} s; ventana 1280 x 820")
            for skin in ("sotaval", "brindex", "quelmar"):
                if skin != "sotaval":
                    # Saved, then the page loaded again: the back end answers from its cached scan.
                    ajustes = sesion.invocar("ajustes_leer")["value"]
                    ajustes["skin"] = skin
                    if not sesion.invocar("ajustes_guardar", {"ajustes": ajustes})["ok"]:
                        raise SystemExit("no se guardó el skin")
                    sesion.ejecutar("location.reload()")
                    sesion.esperar_script(
                        f"const v = document.querySelector('#pantalla-cantarel'); return !!v && v.dataset.skin === '{skin}'"
                        " && v.querySelectorAll('.kv-fila').length > 0", 300, f"el skin {skin}")
                # The index works its search keys out in small steps after a load; the figures are
                # for the screen at rest, so that work is finished first.
                espera = sesion.ejecutar(
                    "const t = performance.now(); window.__rkCatalogo.indice().busquedas(); return performance.now() - t")
                time.sleep(1.5)
                vacio = sesion.ejecutar_async(banco.CUADROS_VACIOS, 100)
                print(f"{skin}: (claves de búsqueda terminadas en {espera:.0f} ms tras la carga; "
                      f"cuadro sin tecla p50 {percentil(vacio, 50):.1f} ms, p99 {percentil(vacio, 99):.1f} ms)")
                r = pasos(sesion, "ArrowDown", PASOS)
                resumen(f"↓ sostenida ({r['filas']} filas)", r)
                for codigo, texto in (("ArrowRight", "→ siguiente artista"), ("ArrowLeft", "← artista anterior")):
                    r = pasos(sesion, codigo, PASOS_BLOQUE, tanda=10)
                    resumen(texto, r)


if __name__ == "__main__":
    main()
