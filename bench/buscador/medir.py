#!/usr/bin/env python3
"""Search over the 100,000-track library, per keystroke, in the real web view.

The real program starts with the local source on the scan benchmark's 100,000-file library
(bench/escaneo/preparar_biblioteca.sh), the jukebox opens its search dialog with the "buscar"
key, and 200 keystrokes are typed by pressing the dialog's own on-screen keys: search texts
made of the library's artists, genres and titles, typed letter by letter and deleted again
with "Borrar carácter" (digits through the "123" page; switching pages is not counted). Each
keystroke is timed from the key press to:
  - texto:   the field shows the new text and the count and the covers are in the page
             (the dialog's work: matching, the count, the first 60 covers, style and layout);
  - pintado: the frame that shows it has been drawn (what the guest sees).
The web view paints on the CPU here (no GPU under Xvfb), and a frame of the window costs what
it costs whether a key was pressed or not: the frame with no key pressed is timed too, with
the skin's animations running (the default) and with motion switched off (the operator's
animarPortada false), and the keystrokes are typed in both. In the same run, as a baseline,
the plain rule applied to every track on every keystroke (accents off and lower case of the
four fields of all 100,000 tracks, no kept keys) is timed on the same texts in the same page.

Usage: python3 bench/buscador/medir.py [build folder]   (after `make build`)
       RK_BENCH_ESCANEO=/var/tmp/rk-bench-escaneo
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402
from banco import percentil  # noqa: E402

PULSACIONES = 200
# Keystrokes per script call, well inside WebDriver's time limit.
TANDA = 40

# Texts typed and deleted in turn, as a guest looking for songs would.
TEXTOS = ["CUMBIA ARTISTA 4", "CANCION 7", "TEMA 12", "BOLERO", "ELECTRONICA", "NORTEÑO ARTISTA",
          "CANTANTE 3", "ALBUM 2 DE SALSA", "CLIP 4", "JAZZ ARTISTA 9", "ROCK", "KARAOKE"]


def secuencia():
    """The keys pressed: (key, text after it) pairs; None as key switches the key page."""
    teclas, texto, numeros = [], "", False
    for objetivo in TEXTOS * 4:
        for c in objetivo:
            digito = c.isdigit()
            if digito != numeros:
                teclas.append((None, texto))
                numeros = digito
            texto += c
            teclas.append((c, texto))
        for _ in objetivo:
            texto = texto[:-1]
            teclas.append(("\b", texto))
        if sum(1 for t, _ in teclas if t is not None) >= PULSACIONES:
            break
    salida, n = [], 0
    for t in teclas:
        if n == PULSACIONES:
            break
        salida.append(t)
        n += t[0] is not None
    return salida


TECLEAR = """
const [teclas, conFlechas, listo] = [arguments[0], arguments[1], arguments[2]];
(async () => {
  const panel = document.querySelector('.em-buscador');
  const campo = panel.querySelector('input');
  const cuenta = panel.querySelector('.em-cuenta');
  const boton = (t) => {
    if (t === null) return panel.querySelector('.em-utilidades button');
    if (t === '\\b') return panel.querySelector('button[aria-label="Borrar carácter"]');
    if (t === ' ') return [...panel.querySelectorAll('button.em-tecla')].find((b) => b.textContent === 'Espacio');
    return [...panel.querySelectorAll('.em-teclas button')].find((b) => b.textContent === t);
  };
  const cuadro = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const medidas = [];
  for (const [t, esperado] of teclas) {
    await cuadro();
    const b = boton(t);
    if (!b) throw new Error('no hay tecla ' + JSON.stringify(t));
    // With the arrows the focus reaches the key before it is pressed; a finger leaves it in
    // the field.
    if (conFlechas && document.activeElement !== b) {
      b.focus();
      await cuadro();
    }
    const t0 = performance.now();
    b.click();
    if (t === null) continue;
    // The update lands in a microtask after the click; wait for it without giving up the turn.
    for (let i = 0; i < 1000 && campo.value !== esperado; i++) await Promise.resolve();
    if (campo.value !== esperado) await new Promise((r) => setTimeout(r, 0));
    if (campo.value !== esperado) throw new Error('el campo dice ' + JSON.stringify(campo.value) + ', no ' + JSON.stringify(esperado));
    void document.body.offsetHeight;
    const t1 = performance.now();
    await cuadro();
    medidas.push({texto: t1 - t0, pintado: performance.now() - t0, cuenta: cuenta.textContent,
                  portadas: panel.querySelectorAll('.em-tarjeta').length});
  }
  listo({medidas});
})().catch((e) => listo({error: String(e)}));
"""

# Back to an empty field, the letters page and the focus in the field, for the next round.
REINICIAR = """
const listo = arguments[0];
const panel = document.querySelector('.em-buscador');
const cuadro = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
(async () => {
  panel.querySelector('button[aria-label="Limpiar búsqueda"]').click();
  await cuadro();
  const pagina = panel.querySelector('.em-utilidades button');
  if (pagina.textContent === 'ABC') pagina.click();
  await cuadro();
  panel.querySelector('input').focus();
  await cuadro();
  listo(panel.querySelector('input').value);
})();
"""

# The same texts with the plain rule over every track, in the same page.
LINEA_BASE = """
const [textos, listo] = [arguments[0], arguments[1]];
const pistas = window.__rkCatalogo.indice().normalizadas;
const b = (t) => t.normalize('NFD').replace(/[\\u0300-\\u036f]/g, '').toLowerCase().trim();
const tiempos = [];
for (const texto of textos) {
  const q = b(texto);
  const t0 = performance.now();
  let n = 0;
  if (q === '') n = pistas.length;
  else for (const p of pistas)
    if ([p.titulo, p.artista, p.genero, p.categoria].some((c) => b(c || '').includes(q))) n++;
  tiempos.push(performance.now() - t0);
}
listo({tiempos});
"""


def ronda(sesion, lista, con_flechas):
    """The keystrokes of one round, in batches; answers their measures."""
    if sesion.ejecutar_async(REINICIAR) != "":
        raise SystemExit("el campo no quedó vacío")
    medidas = []
    for i in range(0, len(lista), TANDA):
        r = sesion.ejecutar_async(TECLEAR, [[t, e] for t, e in lista[i:i + TANDA]], con_flechas)
        if "error" in r:
            raise SystemExit(r["error"])
        medidas += r["medidas"]
    return medidas


def main():
    banco.bibliotecas_preparar()
    programa = banco.programa("src", "app", "rukcantarel")
    carpeta = os.path.join(banco.DATOS_ESCANEO, "biblioteca100k")
    with arnes.Pantalla("1960x1200x24") as pantalla, arnes.Hogar() as hogar:
        banco.cache_guardada(hogar)
        hogar.ajustes_escribir({"fuente": "local", "carpetas": [carpeta], "portadaReposoSegundos": 0})
        with arnes.Sesion(pantalla, hogar, programa) as sesion:
            sesion.esperar_script(
                "const c = window.__rkCatalogo; return c && !c.cargando && c.pistas.length > 0"
                " && document.querySelectorAll('#pantalla-cantarel .kv-fila').length > 0",
                limite=900, que="la rockola con la biblioteca")
            pistas = sesion.ejecutar("const i = window.__rkCatalogo.indice(); i.busquedas(); return i.normalizadas.length")
            arnes.ventana_tamano(pantalla, sesion, 1280, 820)
            sesion.pulsar("f")
            sesion.esperar_script("return !!document.querySelector('.em-buscador input')", 10, "el buscador")
            time.sleep(0.5)
            lista = secuencia()
            rondas = {}
            for modo in ("animado", "quieto"):
                # What the appearance setting does when the operator switches motion off.
                sesion.ejecutar("document.documentElement.dataset.movimiento = arguments[0]", modo)
                time.sleep(0.5)
                for flechas in (False, True):
                    rondas[modo, flechas] = {"medidas": ronda(sesion, lista, flechas)}
                rondas[modo, False]["vacios"] = sesion.ejecutar_async(banco.CUADROS_VACIOS, 60)
            textos = [e for t, e in lista if t is not None]
            base = sesion.ejecutar_async(LINEA_BASE, textos)["tiempos"]

    print(f"Búsqueda por pulsación en la vista web real ({banco.maquina()})")
    medidas = rondas["animado", False]["medidas"]
    print(f"  {pistas:,} pistas; {len(medidas)} pulsaciones por ronda en el teclado en pantalla, ventana de 1280 x 820,"
          " skin sotaval")
    fila = lambda texto, v: print(f"    {texto:<46} p50 {percentil(v, 50):5.0f} ms   p99 {percentil(v, 99):5.0f} ms   máx. {max(v):5.0f} ms")  # noqa: E731,E501
    for modo, titulo in (("animado", "con las animaciones del skin (lo predeterminado)"), ("quieto", "con el movimiento apagado")):
        print(f"  {titulo}:")
        for flechas, como in ((False, "con el dedo (el foco sigue en el campo)"), (True, "con las flechas (el foco en la tecla)")):
            r = rondas[modo, flechas]
            print(f"   {como}:")
            fila("pulsación → texto, cuenta y portadas", [m["texto"] for m in r["medidas"]])
            fila("pulsación → cuadro dibujado", [m["pintado"] for m in r["medidas"]])
        fila("cuadro sin pulsación (referencia)", rondas[modo, False]["vacios"])
    todas = [m["texto"] for r in rondas.values() for m in r["medidas"]]
    print(f"  objetivo p99 < 50 ms, pulsación → texto, cuenta y portadas (las cuatro rondas): p99 {percentil(todas, 99):.0f} ms,"
          f" {'cumplido' if percentil(todas, 99) < 50 else 'NO cumplido'}")
    print(f"  regla simple sobre todas las pistas (sólo buscar, sin pintar): p50 {percentil(base, 50):.0f} ms,"
          f" p99 {percentil(base, 99):.0f} ms; razón p50 contra «pulsación → texto»:"
          f" {statistics.median(base) / max(1e-9, statistics.median(m['texto'] for m in medidas)):.1f}x")
    lleno = [m for m in medidas if m["portadas"] == 60]
    print(f"  pulsaciones con 60 portadas a la vista: {len(lleno)}; cuenta más alta: "
          f"{max((m['cuenta'] for m in medidas), key=lambda c: int(c.split()[0].replace(',', '')))}")


if __name__ == "__main__":
    main()
