"""Nothing a guest reads is cut: a library of long Spanish names (accents, ñ, more than thirty
characters, single words longer than a tile is wide) in the three skins, the explorer, the
search and the idle screen, at 1280 x 820 and 1920 x 1080.
Each screen is checked in the page (no name cut short, none clipped by a box it cannot be
scrolled into, none smaller than a guest reads from two metres on a 40-inch screen, none broken
inside a word but between syllables with a hyphen) and saved to the artifacts folder to be
looked at. Names tagged with letters from outside the basic plane show whole (no half of one in
the page's text), and names whose tags hold invisible marks are found by the spelling they show."""
import atexit
import os
import unittest

import arnes
from arnes import ABAJO, DERECHA, ENTER, ESCAPE

# Room for a 1920 x 1080 window with its frame.
pantalla = arnes.Pantalla("1960x1200x24")
atexit.register(pantalla.cerrar)

BIBLIOTECA = {
    ("Banda La Costeña de Doña Petrona Núñez", "Rock en Español de los Ochenta"): [
        "Canción de cuna para un corazón desvelado", "Mañanitas para la señora del puerto",
        "El año que soñamos con la montaña"],
    ("Los Pequeños Músicos del Añorado Pueblo", "Música Regional Mexicana Norteña"): [
        "Corrido del niño que cruzó la frontera", "Acordeón de mi tierra bajo la lluvia",
        "Noche de campaña en la sierra nevada"],
    ("Orquesta Tropical Añoranzas del Caribe", "Cumbia Sonidera y Tropical Bailable"): [
        "La pequeña piña colada de medianoche", "Señorita del malecón de Campeche"],
    ("Ñandú y los Señores del Acordeón Dorado", "Vallenato Colombiano de Parranda"): [
        "Compañera de mis noches de guitarreo", "El caimán que se comió la luna llena"],
    ("Mariachi Internacional Guadalajareño", "Ranchera y Mariachi Tradicional"): [
        "Cielito lindo en la plaza de los mariachis", "Volver, volver al rancho de mis abuelos"],
    ("Trío Romántico Corazones de Acuña", "Bolero Romántico y Trova Yucateca"): [
        "Sabor a mí en la orilla de tus labios", "Contigo aprendí a soñar en diciembre"],
    ("Coro Infantil de la Escuela Peñasco", "Música Infantil y Canciones de Cuna"): [
        "Los pollitos dicen pío cuando tienen frío"],
    ("Sonora Dinamita de Doña Begoña Muñoz", "Salsa Brava y Son Montuno Cubano"): [
        "Que nadie sepa mi sufrir en la madrugada", "Quimbara quimbara cumbanchabambá"],
    ("Ana", "Pop"): ["Sí"],
    # Words that fill a whole line of a tile or a row (the search for "de" finds them too).
    ("Extraordinariamente Románticos de Acapulco", "Baladas Inconmensurablemente Tristes"): [
        "Extraordinariamente", "Inconmensurablemente enamorados"],
}

# Tags as some libraries write them: styled maths letters for a bold name (two UTF-16 units
# each), and a word with soft hyphens or a zero-width space inside.
MATEMATICAS = "a𝐀𝐁a𝐂𝐃a𝐄𝐅aaaacanción"
CON_GUIONES = "Mur\u00adcié\u00adla\u00adgo\u00adsi\u00addé\u00adreo"
CON_ESPACIO = "Quetzal\u200bcoatlismo"
BIBLIOTECA[("Astros Mayas", "Cumbia Espacial")] = [MATEMATICAS, CON_GUIONES, CON_ESPACIO]

# Smallest letters, in pixels, a guest reads from two metres on a 40-inch screen that the window
# fills: names, and the lines under them (an artist, a count).
LETRA_MINIMA = {"nombre": {1280: 16, 1920: 20}, "detalle": {1280: 14, 1920: 18}}

# What a guest reads on each screen, and how big it must be.
EN_LA_VISTA = {
    ".kv-fila-titulo-texto": "nombre", ".kv-fila-artista": "detalle", ".kv-mosaico-nombre > span": "nombre",
    ".kv-titulo-vista": "nombre", ".kv-rotulo-titulo": "nombre", ".kv-rotulo-artista": "detalle",
    ".kv-pie-titulo-texto": "nombre", ".bx-marco-titulo": "nombre", ".qm-canciones-titulo": "nombre",
    ".qm-ruta-texto": "detalle", ".kv-filtro": "detalle",
}
EN_EL_EXPLORADOR = {".em-genero-nombre": "nombre", ".em-genero-total": "detalle", ".em-tarjeta-nombre": "nombre",
                    ".em-tarjeta-detalle": "detalle"}
EN_LA_BUSQUEDA = {".em-tarjeta-nombre": "nombre", ".em-tarjeta-detalle": "detalle"}
EN_EL_REPOSO = {".em-reposo-titulo": "nombre", ".em-reposo-artista": "detalle"}

# Seconds without a key before the idle screen covers the song that plays.
REPOSO = 3

# Names broken inside a word with no hyphen: a line that begins in the middle of a word, where
# the text before it holds neither a space nor a soft hyphen (the places a name may break).
PARTIDAS = """
const [selectores] = arguments;
const fallos = [];
for (const css of selectores) {
  for (const el of document.querySelectorAll(css)) {
    if (!el.getClientRects().length || !el.checkVisibility({visibilityProperty: true})) continue;
    const letras = [];
    const caminante = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let n = caminante.nextNode(); n; n = caminante.nextNode())
      for (let i = 0; i < n.data.length; i++) letras.push([n, i]);
    let previa = null;
    for (let k = 0; k < letras.length; k++) {
      const [n, i] = letras[k];
      if (/[\\s\u00ad]/.test(n.data[i])) continue;
      const r = document.createRange();
      r.setStart(n, i);
      r.setEnd(n, i + 1);
      // A letter right after a break may also report an empty box at the end of the line before.
      const caja = [...r.getClientRects()].find((c) => c.width > 0);
      if (!caja) continue;
      if (previa && caja.top > (previa.caja.top + previa.caja.bottom) / 2) {
        const entre = letras.slice(previa.k + 1, k).map(([m, j]) => m.data[j]).join('');
        if (!/[\\s\u00ad]/.test(entre) && !/[-\u2010\u2011\\/]/.test(previa.letra)) {
          const texto = el.textContent.replace(/\u00ad/g, '');
          fallos.push(`${css} «${texto}»: partido en «${previa.letra}|${n.data[i]}»`);
        }
      }
      previa = {caja, k, letra: n.data[i]};
    }
  }
}
return fallos;
"""

# The page's text, as drawn and as held, where it holds half of a character from outside the
# basic plane: a break put between the two UTF-16 units of one letter.
MEDIOS_CARACTERES = r"""
const solo = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
const fallos = [];
for (const [donde, texto] of [['innerText', document.body.innerText], ['textContent', document.body.textContent]])
  for (const m of texto.matchAll(solo))
    fallos.push(`${donde}: ${JSON.stringify(texto.slice(Math.max(0, m.index - 12), m.index + 12))}`);
return fallos;
"""

# Names that are cut short, clipped by a box that cannot be scrolled to them, or too small.
REVISAR = """
const [selectores, minimas] = arguments;
const fallos = [];
const desplazable = (s) => /(auto|scroll)/.test(s.overflowX + s.overflowY);
for (const [css, minima] of Object.entries(selectores).map(([c, k]) => [c, minimas[k]])) {
  for (const el of document.querySelectorAll(css)) {
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.height === 0 || !el.checkVisibility({visibilityProperty: true})) continue;
    const texto = el.textContent.trim();
    if (!texto) continue;
    const s = getComputedStyle(el);
    const px = parseFloat(s.fontSize);
    if (el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1) {
      fallos.push(`${css} «${texto}»: cortado`);
      continue;
    }
    if (px < minima - 0.05) fallos.push(`${css} «${texto}»: letra de ${px.toFixed(1)} px`);
    for (let a = el.parentElement; a; a = a.parentElement) {
      const sa = getComputedStyle(a);
      if (sa.overflowX === 'visible' && sa.overflowY === 'visible') continue;
      const ra = a.getBoundingClientRect();
      const fuera = r.top < ra.top - 1 || r.bottom > ra.bottom + 1 || r.left < ra.left - 1 || r.right > ra.right + 1;
      if (!fuera) continue;
      if (!desplazable(sa) || a.scrollHeight <= a.clientHeight + 1 && (r.top < ra.top - 1 || r.bottom > ra.bottom + 1))
        fallos.push(`${css} «${texto}»: tapado por ${a.className || a.tagName}`);
      break;
    }
  }
}
return fallos;
"""


class NombresLargos(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.hogar = arnes.Hogar()
        cls.musica = os.path.join(cls.hogar.raiz, "Música del bar")
        # Songs long enough to be still playing when the idle screen is looked at, at the end.
        arnes.biblioteca_generar(cls.musica, BIBLIOTECA, segundos=40)
        # Nothing plays until the end, so the idle screen cannot cover anything before.
        cls.hogar.ajustes_escribir({"fuente": "local", "carpetas": [cls.musica], "volumen": 0.5,
                                    "nombre": "Cantina La Estrella de Peñuelas", "portadaReposoSegundos": REPOSO})

    @classmethod
    def tearDownClass(cls):
        cls.hogar.borrar()

    def setUp(self):
        self.sesion = arnes.abrir(pantalla, self.hogar, "#pantalla-cantarel", 60, "la rockola")
        self.addCleanup(self.sesion.cerrar)
        total = sum(len(t) for t in BIBLIOTECA.values())
        self.esperar(f"return (document.querySelector('.kv-lista [role=listbox]') || {{dataset: {{}}}}).dataset.total === '{total}'",
                     "la lista completa", 60)

    def esperar(self, script, que, limite=20):
        return self.sesion.esperar_script(script, limite, que)

    def dialogo(self):
        return self.sesion.ejecutar(
            "const d = document.querySelector('[role=dialog] h2, [role=alertdialog] h2'); return d && d.textContent")

    def revisar(self, nombre, selectores, ancho, alto):
        """Looks the screen over and saves its picture; answers what is wrong on it."""
        # Covers and the web view's paint settle before the picture is taken.
        self.esperar("return [...document.images].every((i) => i.complete)", "las imágenes cargadas")
        self.sesion.guardar_vista(f"{nombre}-{ancho}x{alto}.png")
        minimas = {clase: porAncho[ancho] for clase, porAncho in LETRA_MINIMA.items()}
        fallos = self.sesion.ejecutar(REVISAR, selectores, minimas) + self.sesion.ejecutar(PARTIDAS, list(selectores))
        return [f"{nombre} {ancho}x{alto}: {f}" for f in fallos]

    def pulsar_boton(self, css, texto):
        self.sesion.ejecutar(
            """const [css, texto] = arguments;
               [...document.querySelectorAll(css)].find((b) => b.textContent.trim() === texto)
                 .setAttribute('data-prueba', 'si');""", css, texto)
        self.sesion.clic(self.sesion.buscar('[data-prueba="si"]'))

    def abrir_con(self, tecla, titulo):
        self.sesion.pulsar(tecla)
        arnes.esperar(lambda: self.dialogo() == titulo, 20, 0.1, titulo)

    def cerrar_dialogo(self):
        self.sesion.pulsar(ESCAPE)
        arnes.esperar(lambda: self.dialogo() is None, 20, 0.1, "el diálogo cerrado")

    def test_nada_queda_cortado_en_los_skins_el_explorador_y_la_busqueda(self):
        fallos = []
        for skin in ("sotaval", "brindex", "quelmar"):
            if skin != "sotaval":
                arnes.skin_elegir(self.sesion, skin)
                self.esperar(f"return document.querySelector('#pantalla-cantarel').dataset.skin === '{skin}'",
                             f"la rockola con {skin}")
            for ancho, alto in ((1280, 820), (1920, 1080)):
                arnes.ventana_tamano(pantalla, self.sesion, ancho, alto)
                self.sesion.pulsar(ABAJO)
                fallos += self.revisar(f"largos-{skin}", EN_LA_VISTA, ancho, alto)
                self.abrir_con("g", "Géneros musicales")
                fallos += self.revisar(f"largos-generos-{skin}", EN_EL_EXPLORADOR, ancho, alto)
                self.cerrar_dialogo()
                if skin == "sotaval":
                    self.pulsar_boton(".kv-rotulo-botones button", "Artistas")
                    arnes.esperar(lambda: self.dialogo() == "Artistas", 20, 0.1, "los artistas")
                    fallos += self.revisar("largos-artistas", EN_EL_EXPLORADOR, ancho, alto)
                    self.cerrar_dialogo()
                # One artist chosen: its long name heads the view, the list or the song panel.
                self.sesion.pulsar(DERECHA, DERECHA)
                # The first skin's cover column follows the list a frame later.
                self.esperar("const v = document.querySelector('#pantalla-cantarel');"
                             " const t = document.querySelector('.kv-titulo-vista');"
                             " return v.dataset.seleccion === '0'"
                             "   && (!t || t.textContent.replace(/\u00ad/g, '') === v.dataset.artista)",
                             "el artista elegido")
                fallos += self.revisar(f"largos-{skin}-artista", EN_LA_VISTA, ancho, alto)
                self.abrir_con("f", "Buscar música")
                self.sesion.pulsar("d", "e")
                self.esperar("return document.querySelector('.em-cuenta').textContent.startsWith('20 ')",
                             "las coincidencias")
                fallos += self.revisar(f"largos-busqueda-{skin}", EN_LA_BUSQUEDA, ancho, alto)
                # Applied, the search takes the artist's place as the view's filter.
                self.sesion.pulsar(ENTER)
                arnes.esperar(lambda: self.dialogo() is None, 20, 0.1, "la búsqueda aplicada")
        # The idle screen over a song with a long title and artist.
        self.sesion.pulsar(ENTER)
        arnes.esperar(lambda: self.dialogo() == "Reproducir canción", 20, 0.1, "la confirmación")
        self.sesion.pulsar(DERECHA, ENTER)
        for ancho, alto in ((1280, 820), (1920, 1080)):
            arnes.ventana_tamano(pantalla, self.sesion, ancho, alto)
            self.esperar("return !!document.querySelector('.em-reposo')", "la pantalla de reposo", REPOSO + 20)
            fallos += self.revisar("largos-reposo", EN_EL_REPOSO, ancho, alto)
            # A key uncovers the jukebox; untouched again, the idle screen comes back.
            self.sesion.pulsar("x")
            self.esperar("return !document.querySelector('.em-reposo')", "la rockola de vuelta")
        if fallos:
            self.fail("\n".join(["lo que un cliente no alcanza a leer:", *fallos]))

    def buscar(self, consulta):
        """Opens the search, types `consulta` over what it held, waits for the one match it must
        find and answers the names its cards show."""
        self.abrir_con("f", "Buscar música")
        self.sesion.pulsar(*consulta)
        self.esperar("const c = document.querySelector('.em-campo-valor');"
                     f" return c && c.textContent === {consulta!r}", f"«{consulta}» escrito")
        self.esperar("return document.querySelector('.em-cuenta').textContent.startsWith('1 ')",
                     f"una canción para «{consulta}»", 10)
        return self.sesion.ejecutar("return [...document.querySelectorAll('.em-tarjeta-nombre')].map((n) => n.textContent)")

    def test_letras_de_otro_plano_y_marcas_invisibles(self):
        def sin_marcas(t):
            return t.replace("\u00ad", "").replace("\u200b", "")
        # The maths-letter title in the search's cards, in the list once applied, and playing
        # in the footer and its notice: never half a letter.
        self.assertEqual([sin_marcas(n) for n in self.buscar("aaaacancion")], [MATEMATICAS])
        self.assertEqual(self.sesion.ejecutar(MEDIOS_CARACTERES), [])
        self.sesion.pulsar(ENTER)
        arnes.esperar(lambda: self.dialogo() is None, 20, 0.1, "la búsqueda aplicada")
        self.sesion.pulsar(ENTER)
        arnes.esperar(lambda: self.dialogo() == "Reproducir canción", 20, 0.1, "la confirmación")
        self.sesion.pulsar(DERECHA, ENTER)
        self.esperar("const t = document.querySelector('.kv-pie-titulo-texto');"
                     f" return t && t.textContent.replace(/\u00ad/g, '') === {MATEMATICAS!r}", "la canción sonando")
        self.assertEqual(self.sesion.ejecutar(MEDIOS_CARACTERES), [])
        # The titles with invisible marks, found by the spelling a guest reads.
        for consulta, titulo in (("murcielagosidereo", CON_GUIONES), ("quetzalcoatlismo", CON_ESPACIO)):
            self.assertEqual([sin_marcas(n) for n in self.buscar(consulta)], [sin_marcas(titulo)])
            self.cerrar_dialogo()

if __name__ == "__main__":
    unittest.main()
