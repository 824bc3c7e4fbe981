#!/usr/bin/env python3
"""A held arrow key on the jukebox screen with the 100,000-track library, in the real web view,
timed the way a guest meets it: from a real key event sent to the window through X (XTest, as
a keyboard does) to the next frame actually drawn on the screen that shows the new selection
(XDamage; the changed rows compared with their picture from before the key).

The real program starts with the local source on the benchmark library of 100,000 distinct
files (bench/escaneo/preparar_biblioteca.sh) and loads it. Then, in each skin:
  - at rest, no key: frames drawn a second, the interval between them and the CPU time of the
    program's processes per frame (the idle frame of the same run);
  - PASOS steps to the next row (↓ down the list, ↑ back up from its end), PASOS_BLOQUE of →
    and of ← (the next or previous artist: the catalogue filtered again), one key at a time:
    pressed, let go once its frame is on the screen, a short random pause, the next.
Each step is timed from the key leaving the keyboard to:
  - cuadro:  the first frame drawn from the page's next animation frame on in which the rows
             differ (what the guest sees);
  - trabajo: the page's own work, from its key handler to the new selection committed and
             laid out (second column).
Beside them, "tecla → página": from the key leaving the keyboard to the page's key handler (X,
the window, the web process and whatever the page's thread was doing first); and per step the
CPU time of the program's processes beyond their rate at rest ("CPU") and the area of the
window drawn again ("área", windows' worth), which a loaded machine disturbs less than times.
WebKit rounds performance.now() to 1 ms.

Usage: python3 bench/cantarel/medir.py [build folder]   (after `make build`)
       PASOS=300, PASOS_BLOQUE=100 (a p99 by nearest rank needs 100 steps: of fewer it is the
       single worst one, printed apart as "máx"), BIBLIOTECA=100000 (or 10000),
       SKINS="sotaval brindex quelmar", RK_BENCH_ESCANEO=/var/tmp/rk-bench-bibliotecas
"""
import os
import random
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402
from banco import percentil  # noqa: E402

PASOS = int(os.environ.get("PASOS", "300"))
PASOS_BLOQUE = int(os.environ.get("PASOS_BLOQUE", "100"))
BIBLIOTECA = int(os.environ.get("BIBLIOTECA", "100000"))
SKINS = os.environ.get("SKINS", "sotaval brindex quelmar").split()
TECLAS = {"ArrowDown": "Down", "ArrowUp": "Up", "ArrowRight": "Right", "ArrowLeft": "Left"}

# Arms one step: the key's arrival and the new selection's commit are noted in page time (Unix
# ms); answers the window region that must change (the selected row and the next one for ↓ or
# ↑, the first rows for an artist).
PREPARAR = """
const [codigo, listo] = arguments;
const kv = document.querySelector('#pantalla-cantarel');
const huella = () => kv.dataset.seleccion + '|' + kv.dataset.artista;
const antes = huella();
const ahora = () => performance.timeOrigin + performance.now();
const paso = {};
paso.hecho = new Promise((r) => { paso.resolver = r; });
const alTeclear = (e) => {
  if (e.code !== codigo || 'tecla' in paso) return;
  paso.tecla = ahora();
};
window.addEventListener('keydown', alTeclear, {capture: true});
// A change before the key event is someone else's (a key still queued from before).
const o = new MutationObserver(() => {
  if (huella() === antes || !('tecla' in paso)) return;
  o.disconnect();
  const fila = kv.querySelector('.kv-fila-elegida');
  if (fila) fila.getBoundingClientRect();
  paso.fin = ahora();
  window.removeEventListener('keydown', alTeclear, {capture: true});
  // The frame that can show it is the one whose animation frame callbacks run next.
  requestAnimationFrame(() => { paso.pintar = ahora(); paso.resolver(); });
});
o.observe(kv, {attributes: true, attributeFilter: ['data-seleccion', 'data-artista']});
window.__rkPaso = paso;
const filas = [...kv.querySelectorAll('.kv-fila')];
const i = filas.findIndex((f) => f.classList.contains('kv-fila-elegida'));
// For another artist, the first two rows in view: rows built above the list's box (after a walk
// down it) are drawn nowhere, and a region there would never see the step's frame.
const caja = (kv.querySelector('.kv-lista') || kv).getBoundingClientRect();
const enVista = filas.filter((f) => { const r = f.getBoundingClientRect(); return r.bottom > caja.top && r.top < caja.bottom; });
const juntas = codigo === 'ArrowDown' ? filas.slice(Math.max(0, i), i + 2)
  : codigo === 'ArrowUp' ? filas.slice(Math.max(0, i - 1), i + 1) : enVista.slice(0, 2);
const r = (juntas.length ? juntas : [kv]).map((f) => f.getBoundingClientRect());
const x = Math.max(0, Math.min(...r.map((a) => a.left))), y = Math.max(0, Math.min(...r.map((a) => a.top)));
const x2 = Math.min(innerWidth, Math.max(...r.map((a) => a.right))), y2 = Math.min(innerHeight, Math.max(...r.map((a) => a.bottom)));
requestAnimationFrame(() => requestAnimationFrame(() => listo({region: [x, y, x2 - x, y2 - y],
  sel: Number(kv.dataset.seleccion), filas: filas.length})));
"""

# The step's page times once the selection changed (or a timeout).
RESULTADO = """
const listo = arguments[0];
const paso = window.__rkPaso;
const limite = setTimeout(() => listo({error: 'la selección no cambió' + ('tecla' in paso ? ' tras la tecla' : ', la tecla no llegó')}), 10000);
paso.hecho.then(() => { clearTimeout(limite); listo({tecla: paso.tecla, fin: paso.fin, pintar: paso.pintar}); });
"""

def pasos(sesion, vigia, codigo, n, reposo):
    """n steps of one key; "fila" is ↓ down the list, turning to ↑ at its end and back."""
    medidas = {"cuadro": [], "trabajo": [], "evento": [], "sin_cuadro": 0}
    vigia.marcas()
    pid = sesion.driver.pid
    t0, c0, a0 = time.time(), banco.cpu_segundos(pid), vigia.area
    if codigo == "fila":
        codigo = "ArrowDown"
        filas = True
    else:
        filas = False
    for _ in range(n):
        p = sesion.ejecutar_async(PREPARAR, codigo)
        if filas and (p["sel"] >= p["filas"] - 1 if codigo == "ArrowDown" else p["sel"] <= 0):
            codigo = "ArrowUp" if codigo == "ArrowDown" else "ArrowDown"
            p = sesion.ejecutar_async(PREPARAR, codigo)
        keysym = TECLAS[codigo]
        vigia.region(*p["region"])
        t_tecla = vigia.tecla(keysym, "pulsar")
        r = sesion.ejecutar_async(RESULTADO)
        if "error" in r:
            raise SystemExit(f"{codigo}: {r['error']}")
        cuadro = vigia.cuadro_tras(int(r["pintar"] * 1000))
        # Let go once the frame is on the screen, as a finger does after a moment.
        vigia.tecla(keysym, "soltar")
        if cuadro is None:
            medidas["sin_cuadro"] += 1
        else:
            medidas["cuadro"].append((cuadro - t_tecla) / 1000)
        medidas["trabajo"].append(r["fin"] - r["tecla"])
        medidas["evento"].append(r["tecla"] - t_tecla / 1000)
        time.sleep(random.uniform(0.02, 0.06))
    vigia.marcas()
    medidas["cpu"] = ((banco.cpu_segundos(pid) - c0) - reposo["cpu_por_segundo"] * (time.time() - t0)) * 1000 / n
    medidas["area"] = (vigia.area - a0) / n / reposo["ventana"]
    return medidas


def despertar(sesion, vigia):
    """The first key after a load only wakes the screen up: one ↓ (and back up) until the
    selection moves, untimed."""
    antes = sesion.ejecutar("return document.querySelector('#pantalla-cantarel').dataset.seleccion")
    for _ in range(5):
        vigia.tecla("Down")
        try:
            arnes.esperar(lambda: sesion.ejecutar(
                "return document.querySelector('#pantalla-cantarel').dataset.seleccion") != antes, 5, 0.1, "la selección")
            break
        except AssertionError:
            continue
    vigia.tecla("Up")
    arnes.esperar(lambda: sesion.ejecutar(
        "return document.querySelector('#pantalla-cantarel').dataset.seleccion") == antes, 10, 0.1, "la selección de vuelta")


def fila(nombre, m, n):
    c, t = m["cuadro"], m["trabajo"]
    extra = f"; {m['sin_cuadro']} sin cuadro a la vista" if m["sin_cuadro"] else ""
    print(f"  {nombre:<22} tecla → cuadro p50 {percentil(c, 50):6.1f} p99 {percentil(c, 99):6.1f} máx {max(c):6.1f} ms"
          f" | trabajo de la página p50 {percentil(t, 50):6.1f} p99 {percentil(t, 99):6.1f} ms"
          f" | tecla → página p50 {percentil(m['evento'], 50):5.1f} ms"
          f" | CPU {m['cpu']:5.1f} ms, área {m['area']:.2f} ventanas por paso ({n} pasos{extra})")


def main():
    banco.bibliotecas_preparar()
    programa = banco.programa("src", "app", "rukcantarel")
    carpeta = banco.biblioteca(BIBLIOTECA)
    print(f"Teclas en la rockola, de la tecla al cuadro dibujado ({banco.maquina()})")
    with arnes.Pantalla() as pantalla, arnes.Hogar() as hogar:
        banco.cache_guardada(hogar)
        hogar.ajustes_escribir({"fuente": "local", "carpetas": [carpeta], "skin": SKINS[0], "portadaReposoSegundos": 0})
        with arnes.Sesion(pantalla, hogar, programa) as sesion:
            t = time.time()
            sesion.esperar_script(
                "const c = window.__rkCatalogo; return c && !c.cargando && c.pistas.length > 0 "
                "&& document.querySelectorAll('#pantalla-cantarel .kv-fila').length > 0",
                limite=1800, que="la primera carga")
            pistas = sesion.ejecutar("return window.__rkCatalogo.pistas.length")
            print(f"{pistas:,} pistas; primera carga (con el escaneo) {time.time() - t:.1f} s; ventana 1280 x 820")
            vigia = banco.Vigia(pantalla, arnes.ventana_x(pantalla))
            try:
                for skin in SKINS:
                    if skin != SKINS[0]:
                        # Saved, then the page loaded again: the back end answers from its cached scan.
                        ajustes = sesion.invocar("ajustes_leer")["value"]
                        ajustes["skin"] = skin
                        if not sesion.invocar("ajustes_guardar", {"ajustes": ajustes})["ok"]:
                            raise SystemExit("no se guardó el skin")
                        sesion.ejecutar("location.reload()")
                        sesion.esperar_script(
                            f"const v = document.querySelector('#pantalla-cantarel'); return !!v && v.dataset.skin === '{skin}'"
                            " && v.querySelectorAll('.kv-fila').length > 0", 300, f"el skin {skin}")
                    # The index works its search keys out in small steps after a load; the
                    # figures are for the screen at rest, so that work is finished first.
                    sesion.ejecutar("window.__rkCatalogo.indice().busquedas()")
                    time.sleep(1.5)
                    reposo = banco.cuadros_en_reposo(vigia, sesion.driver.pid)
                    reposo["ventana"] = sesion.ejecutar("return innerWidth * innerHeight")
                    print(f"{skin}: sin tecla {banco.texto_reposo(reposo)}")
                    despertar(sesion, vigia)
                    fila("↓ ↑ fila siguiente", pasos(sesion, vigia, "fila", PASOS, reposo), PASOS)
                    fila("→ siguiente artista", pasos(sesion, vigia, "ArrowRight", PASOS_BLOQUE, reposo), PASOS_BLOQUE)
                    fila("← artista anterior", pasos(sesion, vigia, "ArrowLeft", PASOS_BLOQUE, reposo), PASOS_BLOQUE)
            finally:
                vigia.cerrar()
    print("objetivo: tecla → cuadro p99 < 50 ms")


if __name__ == "__main__":
    main()
