#!/usr/bin/env python3
"""Search over the 100,000-track library, per keystroke, in the real web view, timed the way a
guest meets it: from a real key event sent to the window through X (XTest, as a keyboard
does) to the next frame actually drawn on the screen that shows the new text (XDamage; the
search field compared with its picture from before the key).

The real program starts with the local source on the benchmark library of 100,000 distinct
files (bench/escaneo/preparar_biblioteca.sh), and the jukebox opens its search dialog with
the "buscar" key (F, sent through X too). PULSACIONES keystrokes a round type search texts made
of the library's artists, genres and titles letter by letter and delete them again, in two
ways:
  - teclado:  letters, space and backspace typed with the focus in the field;
  - flechas:  the focus on the on-screen key ("Borrar carácter" to delete), Enter presses it
              (what a cabinet with arrows and one button does; moving the focus is not timed).
Each keystroke is timed from the key leaving the keyboard to:
  - cuadro:     the first frame drawn from the page's next animation frame on in which the field
                differs (what the guest sees);
  - resultados: the first frame drawn, from the page's next animation frame after the count of
                the new text is in the page, that changes the results (the matches may follow
                the letter by a frame);
  - trabajo:    the page's own work, from its key handler to the new text, its count (as the
                rule applied to the page's kept keys gives it) and covers in the page and laid
                out (second column).
The web view paints on the CPU here (no GPU under Xvfb), and a frame of the window costs what
it costs whether a key was pressed or not: the frames at rest with the dialog open are
measured too, with the skin's animations running (the default) and with motion switched off
(the operator's animarPortada false), and the keystrokes are typed in both. In the same run,
as the peer, the plain rule applied to every track on every keystroke (accents off and lower
case of the four fields of all 100,000 tracks, no kept keys) is timed on the same texts in
the same page.

Usage: python3 bench/buscador/medir.py [build folder]   (after `make build`)
       PULSACIONES=200, BIBLIOTECA=100000 (or 10000), RK_BENCH_ESCANEO=/var/tmp/rk-bench-bibliotecas,
       DETALLE=1 (one line per keystroke: where its time went, to find the slow ones)
"""
import os
import random
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402
from banco import percentil  # noqa: E402

PULSACIONES = int(os.environ.get("PULSACIONES", "200"))
BIBLIOTECA = int(os.environ.get("BIBLIOTECA", "100000"))
DETALLE = os.environ.get("DETALLE", "") not in ("", "0")

# Texts typed and deleted in turn, as a guest looking for songs would (letters and spaces:
# the accents come off in the search, and a keyboard has no key for Ñ).
TEXTOS = ["corazon de fuego", "los tigres", "cumbia", "belen", "karaoke", "amanecer en vivo", "jalisco",
          "salsa", "rocio garcia", "despedida", "bolero", "noche sin ti"]


def secuencia():
    """The keys pressed: (key, text after it); "\\b" deletes."""
    teclas, texto = [], ""
    while len(teclas) < PULSACIONES:
        for objetivo in TEXTOS:
            for c in objetivo:
                texto += c
                teclas.append((c, texto))
            for _ in objetivo:
                texto = texto[:-1]
                teclas.append(("\b", texto))
    return teclas[:PULSACIONES]


def keysym(tecla, con_flechas):
    if con_flechas:
        return "Return"
    return {"\b": "BackSpace", " ": "space"}.get(tecla, tecla)


# The search field (drawn, or a text input) and the text it shows.
CAMPO = """
const CAMPO = 'input, [role=searchbox]';
const valor = (c) => c.value ?? c.querySelector('.em-campo-valor')?.textContent ?? '';
"""

# Arms one keystroke: the focus on the field (caret at the end) or on the on-screen key; the
# key handler's time and the moment the field shows the expected text with its count and
# covers laid out are noted in page time (Unix ms). Answers the field's region.
PREPARAR = CAMPO + """
const [tecla, esperado, conFlechas, listo] = arguments;
const panel = document.querySelector('.em-buscador');
// The count the new text must show, from the page's kept search keys.
const q = esperado.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();
const marcas = window.__rkCatalogo.indice().busquedas().coincidencias(q);
let n = 0;
for (let i = 0; i < marcas.length; i++) n += marcas[i];
const campo = panel.querySelector(CAMPO);
const boton = (t) => {
  if (t === '\\b') return panel.querySelector('button[aria-label="Borrar carácter"]');
  if (t === ' ') return [...panel.querySelectorAll('button.em-tecla')].find((b) => b.textContent === 'Espacio');
  return [...panel.querySelectorAll('.em-teclas button')].find((b) => b.textContent === t.toUpperCase());
};
const ahora = () => performance.timeOrigin + performance.now();
const cuadro = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
(async () => {
  if (conFlechas) {
    const b = boton(tecla);
    if (!b) throw new Error('no hay tecla ' + JSON.stringify(tecla));
    if (document.activeElement !== b) b.focus();
  } else if (document.activeElement !== campo) {
    campo.focus();
    if (campo.setSelectionRange) campo.setSelectionRange(campo.value.length, campo.value.length);
  }
  await cuadro();
  const paso = {};
  paso.hecho = new Promise((r) => { paso.resolver = r; });
  const igual = () => valor(campo).toLowerCase() === esperado;
  const contada = () => Number((panel.querySelector('.em-cuenta')?.textContent ?? '').replace(/\D/g, '')) === n;
  // The text is there with the task that handled the key: React renders a typed letter (keydown
  // in the drawn field, input in a text input) and a pressed on-screen key (click) before its
  // listener returns, and the window's own listener runs after it; else at the commit that
  // brings it. The count and covers are there
  // at the commit that brings the count (the same task when they come with the text). The
  // frame that can show either is the one whose animation frame callbacks run next.
  let pendientes = 2;
  const listoUno = () => { if (--pendientes === 0) paso.resolver(); };
  const texto = () => {
    paso.texto = ahora();
    requestAnimationFrame(() => { paso.pintar = ahora(); listoUno(); });
  };
  const fin = () => {
    void document.body.offsetHeight;
    paso.fin = ahora();
    paso.cuenta = panel.querySelector('.em-cuenta')?.textContent ?? '';
    paso.portadas = panel.querySelectorAll('.em-tarjeta').length;
    requestAnimationFrame(() => { paso.pintarResultados = ahora(); listoUno(); });
  };
  const mirar = () => {
    if (!('texto' in paso) && igual()) texto();
    if ('texto' in paso && !('fin' in paso) && contada()) fin();
    return 'fin' in paso;
  };
  const alTeclear = () => { if (!('tecla' in paso)) paso.tecla = ahora(); };
  const alCambiar = () => {
    if ('texto' in paso || !('tecla' in paso)) return;
    for (const tipo of ['keydown', 'input', 'click']) window.removeEventListener(tipo, alCambiar);
    if (mirar()) return;
    const o = new MutationObserver(() => { if (mirar()) o.disconnect(); });
    o.observe(panel, {subtree: true, childList: true, characterData: true, attributes: true});
  };
  window.addEventListener('keydown', alTeclear, {capture: true, once: true});
  for (const tipo of ['keydown', 'input', 'click']) window.addEventListener(tipo, alCambiar);
  window.__rkPaso = paso;
  const caja = (e) => {
    const r = e.getBoundingClientRect();
    return [Math.max(0, r.left), Math.max(0, r.top), Math.min(innerWidth, r.right) - Math.max(0, r.left),
            Math.min(innerHeight, r.bottom) - Math.max(0, r.top)];
  };
  listo({region: caja(campo), resultados: caja(panel.querySelector('.em-resultados'))});
})().catch((e) => listo({error: String(e)}));
"""

RESULTADO = """
const listo = arguments[0];
const paso = window.__rkPaso;
const limite = setTimeout(() => listo({error: ('texto' in paso ? 'la cuenta no llegó' : 'el campo no mostró el texto')
                                          + ('tecla' in paso ? '' : ': la tecla no llegó')}), 10000);
paso.hecho.then(() => {
  clearTimeout(limite);
  listo({tecla: paso.tecla, texto: paso.texto, fin: paso.fin, pintar: paso.pintar, pintarResultados: paso.pintarResultados,
         cuenta: paso.cuenta, portadas: paso.portadas});
});
"""

# Back to an empty field, the letters page and the focus in the field, for the next round.
REINICIAR = CAMPO + """
const listo = arguments[0];
const panel = document.querySelector('.em-buscador');
const cuadro = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
(async () => {
  panel.querySelector('button[aria-label="Limpiar búsqueda"]').click();
  await cuadro();
  const pagina = panel.querySelector('.em-utilidades button');
  if (pagina.textContent === 'ABC') pagina.click();
  await cuadro();
  panel.querySelector(CAMPO).focus();
  await cuadro();
  listo(valor(panel.querySelector(CAMPO)));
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


def ronda(sesion, vigia, lista, con_flechas):
    """The keystrokes of one round; answers their measures."""
    if sesion.ejecutar_async(REINICIAR) != "":
        raise SystemExit("el campo no quedó vacío")
    medidas = []
    anterior = ""
    for tecla, esperado in lista:
        p = sesion.ejecutar_async(PREPARAR, tecla, esperado, con_flechas)
        if "error" in p:
            raise SystemExit(p["error"])
        vigia.region(*p["region"])
        ks = keysym(tecla, con_flechas)
        t_tecla = vigia.tecla(ks, "pulsar")
        r = sesion.ejecutar_async(RESULTADO)
        if "error" in r:
            raise SystemExit(f"{tecla!r} → {esperado!r}: {r['error']}")
        # A space typed or deleted at the end shows nothing without a caret: no frame to wait for.
        visible = not con_flechas or esperado.rstrip() != anterior.rstrip()
        # The same query (a space at the end) brings the same results: nothing to draw.
        otra = esperado.strip() != anterior.strip()
        cuadro, resultados = vigia.cuadros_tras(int(r["pintar"] * 1000) if visible else None,
                                                int(r["pintarResultados"] * 1000) if otra else None,
                                                p["resultados"], limite=3.0 if visible else 1.0)
        vigia.tecla(ks, "soltar")
        medidas.append({"cuadro": None if cuadro is None else (cuadro - t_tecla) / 1000,
                        "resultados": None if resultados is None else (resultados - t_tecla) / 1000,
                        "trabajo": r["fin"] - r["tecla"],
                        "pagina": r["tecla"] - t_tecla / 1000, "cuenta": r["cuenta"], "portadas": r["portadas"],
                        "visible": visible})
        if DETALLE:
            # Page times from the key leaving: handler, text in the field, its animation frame,
            # count and covers laid out, their animation frame; then the frames drawn.
            def ms(t):
                return f"{t - t_tecla / 1000:6.0f}" if t is not None else "     -"
            print(f"  {'flechas' if con_flechas else 'teclado'} {tecla!r:>5} {esperado!r:<20} página{ms(r['tecla'])}"
                  f" texto{ms(r['texto'])} cuadro pedido{ms(r['pintar'])} cuenta{ms(r['fin'])}"
                  f" resultados pedidos{ms(r['pintarResultados'])} | dibujado{ms(None if cuadro is None else cuadro / 1000)}"
                  f" resultados{ms(None if resultados is None else resultados / 1000)} ({r['portadas']} portadas)",
                  file=sys.stderr, flush=True)
        anterior = esperado
        time.sleep(random.uniform(0.02, 0.06))
    return medidas


def main():
    banco.bibliotecas_preparar()
    programa = banco.programa("src", "app", "rukcantarel")
    carpeta = banco.biblioteca(BIBLIOTECA)
    with arnes.Pantalla("1960x1200x24") as pantalla, arnes.Hogar() as hogar:
        banco.cache_guardada(hogar)
        hogar.ajustes_escribir({"fuente": "local", "carpetas": [carpeta], "portadaReposoSegundos": 0})
        with arnes.Sesion(pantalla, hogar, programa) as sesion:
            sesion.esperar_script(
                "const c = window.__rkCatalogo; return c && !c.cargando && c.pistas.length > 0"
                " && document.querySelectorAll('#pantalla-cantarel .kv-fila').length > 0",
                limite=1800, que="la rockola con la biblioteca")
            pistas = sesion.ejecutar("const i = window.__rkCatalogo.indice(); i.busquedas(); return i.normalizadas.length")
            arnes.ventana_tamano(pantalla, sesion, 1280, 820)
            vigia = banco.Vigia(pantalla, arnes.ventana_x(pantalla))
            try:
                # The first key after a load may only wake the screen: F until the dialog opens.
                for _ in range(5):
                    vigia.tecla("f")
                    try:
                        sesion.esperar_script("return !!document.querySelector('.em-buscador :is(input, [role=searchbox])')", 10, "el buscador")
                        break
                    except AssertionError:
                        continue
                time.sleep(0.5)
                lista = secuencia()
                rondas = {}
                for modo in ("animado", "quieto"):
                    # What the appearance setting does when the operator switches motion off.
                    sesion.ejecutar("document.documentElement.dataset.movimiento = arguments[0]", modo)
                    time.sleep(0.5)
                    reposo = banco.cuadros_en_reposo(vigia, sesion.driver.pid)
                    for flechas in (False, True):
                        rondas[modo, flechas] = ronda(sesion, vigia, lista, flechas)
                    rondas[modo, "reposo"] = reposo
            finally:
                vigia.cerrar()
            textos = [e for _, e in lista]
            base = sesion.ejecutar_async(LINEA_BASE, textos)["tiempos"]

    print(f"Búsqueda por pulsación, de la tecla al cuadro dibujado ({banco.maquina()})")
    print(f"  {pistas:,} pistas; {len(lista)} pulsaciones por ronda, ventana de 1280 x 820, skin sotaval")

    def fila(texto, v):
        v = [x for x in v if x is not None]
        print(f"    {texto:<40} p50 {percentil(v, 50):6.0f} ms   p99 {percentil(v, 99):6.0f} ms   máx. {max(v):6.0f} ms")
    cuadros = []
    for modo, titulo in (("animado", "con las animaciones del skin (lo predeterminado)"), ("quieto", "con el movimiento apagado")):
        r = rondas[modo, "reposo"]
        print(f"  {titulo}: sin pulsación {banco.texto_reposo(r)}")
        for flechas, como in ((False, "con el teclado (el foco en el campo)"), (True, "con las flechas y Enter (el foco en la tecla)")):
            m = rondas[modo, flechas]
            cuadros += [x["cuadro"] for x in m]
            sin = sum(x["cuadro"] is None and x["visible"] for x in m)
            print(f"   {como}:" + (f" ({sin} sin cuadro a la vista)" if sin else ""))
            fila("tecla → cuadro dibujado", [x["cuadro"] for x in m])
            fila("tecla → resultados dibujados", [x["resultados"] for x in m])
            fila("trabajo de la página", [x["trabajo"] for x in m])
            fila("tecla → página", [x["pagina"] for x in m])
    vistos = [x for x in cuadros if x is not None]
    print(f"  objetivo p99 < 50 ms, tecla → cuadro dibujado (las cuatro rondas): p99 {percentil(vistos, 99):.0f} ms,"
          f" {'cumplido' if percentil(vistos, 99) < 50 else 'NO cumplido'}")
    trabajo = statistics.median(x["trabajo"] for x in rondas["animado", False])
    print(f"  regla simple sobre todas las pistas (sólo buscar, sin pintar): p50 {percentil(base, 50):.0f} ms,"
          f" p99 {percentil(base, 99):.0f} ms; razón p50 regla simple / trabajo de la página: "
          f"{statistics.median(base) / max(1e-9, trabajo):.1f}x")
    medidas = rondas["animado", False]
    lleno = [x for x in medidas if x["portadas"] == 60]
    print(f"  pulsaciones con 60 portadas a la vista: {len(lleno)}; cuenta más alta: "
          f"{max((x['cuenta'] for x in medidas), key=lambda c: int(c.split()[0].replace(',', '') or 0))}")


if __name__ == "__main__":
    main()
