"""The jukebox's browsing dialogs in the real program: a search typed on the on-screen
keyboard with the arrow keys and Enter only, whose result is then played; an artist, a letter
and a genre picked in the explorer; the idle screen after the configured (shortened) time,
gone at the first key. Screenshots of the dialogs in the three skins at 1280 x 820 and
1920 x 1080 go to the artifacts folder."""
import atexit
import os
import time
import unittest

import arnes
from arnes import ABAJO, ARRIBA, DERECHA, ENTER, ESCAPE, IZQUIERDA, TAB

# Room for a 1920 x 1080 window with its frame.
pantalla = arnes.Pantalla("1960x1200x24")
atexit.register(pantalla.cerrar)

FLECHAS = {"abajo": ABAJO, "arriba": ARRIBA, "derecha": DERECHA, "izquierda": IZQUIERDA}

REPOSO = 3

BIBLIOTECA = {
    ("Los Faroles del Puerto", "Cumbia"): ["Marea de medianoche", "Caracol dorado", "Baile en el muelle"],
    ("Amparo Vidal", "Bolero"): ["Tu nombre en la arena", "Ventanas de abril", "Luna de papel", "Quédate un minuto"],
    ("Grupo Relámpago", "Rock"): ["Carretera 57", "Fuego lento", "Noche eléctrica"],
    ("Hermanos Quintana", "Norteño"): ["Acordeón de mi tierra", "El corrido del sauce", "Polvo y tequila",
                                       "Rancho la esperanza"],
    ("Ñico Peña", "Son"): ["Pregón del mar", "Montuno"],
    ("Zenaida Robles", "Ranchera"): ["Paloma del monte", "Copa rota", "Sombrero al viento"],
}


# Where the focused control lies from a target, for walking there with the arrows only.
RUMBO = """
const [css, texto] = arguments;
const destino = [...document.querySelectorAll(css)].find((b) => texto === null || b.textContent.trim() === texto);
const a = document.activeElement;
if (!destino) return {error: 'no hay ' + css + ' ' + texto};
if (a === destino) return {listo: true};
const r = a.getBoundingClientRect(), d = destino.getBoundingClientRect();
const cy = (x) => (x.top + x.bottom) / 2, cx = (x) => (x.left + x.right) / 2;
if (d.top >= r.bottom - 2) return {rumbo: 'abajo'};
if (d.bottom <= r.top + 2) return {rumbo: 'arriba'};
return {rumbo: cx(d) > cx(r) ? 'derecha' : 'izquierda'};
"""


class Explorador(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.hogar = arnes.Hogar()
        cls.musica = os.path.join(cls.hogar.raiz, "Música del bar")
        arnes.biblioteca_generar(cls.musica, BIBLIOTECA)

    @classmethod
    def tearDownClass(cls):
        cls.hogar.borrar()

    def iniciar(self, **ajustes):
        self.hogar.ajustes_escribir({"fuente": "local", "carpetas": [self.musica], "volumen": 0.5, **ajustes})
        self.sesion = arnes.abrir(pantalla, self.hogar, "#pantalla-cantarel", 60, "la rockola")
        self.addCleanup(self.sesion.cerrar)
        self.esperar_vista(lambda v: v["filas"] >= 19, "la lista de la rockola", 60)
        self.tamano(1280, 820)

    # ---- helpers ----
    def vista(self):
        return self.sesion.ejecutar(arnes.guion_rockola(
            """const dialogo = document.querySelector('[role=dialog], [role=alertdialog]');
               return {dialogo: dialogo && (dialogo.getAttribute('aria-label')
                                            || (dialogo.querySelector('h2') || {}).textContent || ''),
                       foco: a && (a.getAttribute('aria-label') || a.textContent.trim()),
                       enDialogo: !!(dialogo && dialogo.contains(a)),
                       campo: document.querySelector('.em-buscador [role=searchbox]')
                              && (document.querySelector('.em-buscador .em-campo-valor') || {textContent: ''}).textContent,
                       cuenta: (document.querySelector('.em-cuenta') || {}).textContent};"""))

    def esperar_vista(self, condicion, que, limite=20):
        return arnes.esperar_estado(self.vista, condicion, limite, 0.1, que)

    def tamano(self, ancho, alto):
        arnes.ventana_tamano(pantalla, self.sesion, ancho, alto)

    def captura(self, nombre):
        arnes.ventana_captura(pantalla, nombre)

    def ir_con_flechas(self, css, texto=None):
        """Walks the focus to a control with the arrow keys only, then stops on it."""
        for _ in range(40):
            r = self.sesion.ejecutar(RUMBO, css, texto)
            self.assertNotIn("error", r)
            if r.get("listo"):
                return
            self.sesion.pulsar(FLECHAS[r["rumbo"]])
        self.fail(f"las flechas no llegan a {css} {texto}")

    def escribir_en_pantalla(self, texto):
        for letra in texto:
            antes = self.vista()["campo"]
            self.ir_con_flechas(".em-teclas button", letra)
            self.sesion.pulsar(ENTER)
            self.esperar_vista(lambda v: v["campo"] == antes + letra, f"la letra {letra} escrita")

    def pulsar_boton(self, texto):
        """Clicks the view's button with that text."""
        self.sesion.ejecutar(
            """document.querySelectorAll('[data-prueba]').forEach((b) => b.removeAttribute('data-prueba'));
               [...document.querySelectorAll('#pantalla-cantarel button')]
                 .find((b) => b.textContent.trim() === arguments[0]).setAttribute('data-prueba', 'si');""", texto)
        self.sesion.clic(self.sesion.buscar('[data-prueba="si"]'))

    def tocar_la_elegida(self):
        self.sesion.pulsar(ENTER)
        self.esperar_vista(lambda v: v["dialogo"] == "Reproducir canción" and v["foco"] == "Cancelar",
                           "la confirmación con el foco en «Cancelar»")
        self.sesion.pulsar(TAB, ENTER)
        # With a short idle time the idle screen may already cover the song that plays.
        return self.esperar_vista(lambda v: v["dialogo"] in (None, "Canción en reproducción") and not v["pausado"]
                                  and v["tiempo"] > 0.5, "la canción sonando", 20)

    # ---- tests ----
    def test_busca_con_el_teclado_en_pantalla_y_toca_un_resultado(self):
        self.iniciar(portadaReposoSegundos=0)
        self.sesion.pulsar("f")
        v = self.esperar_vista(lambda v: v["dialogo"] == "Buscar música" and v["enDialogo"], "el buscador")
        self.assertEqual(v["foco"], "Buscar canción o artista")
        self.assertEqual(v["cuenta"], "19 canciones")
        # Arrows and Enter only: down from the field into the keys, letter by letter.
        self.escribir_en_pantalla("MAREA")
        v = self.esperar_vista(lambda v: v["cuenta"] == "1 canción", "una coincidencia")
        self.assertTrue(v["enDialogo"])
        # A key pressed twice by mistake is taken back with "Borrar carácter".
        self.sesion.pulsar(ENTER)
        self.esperar_vista(lambda v: v["campo"] == "MAREAA", "la letra repetida")
        self.ir_con_flechas('.em-utilidades button[aria-label="Borrar carácter"]')
        self.sesion.pulsar(ENTER)
        self.esperar_vista(lambda v: v["campo"] == "MAREA", "la letra borrada")
        # The matches follow the field a frame later.
        self.esperar_vista(lambda v: v["cuenta"] == "1 canción", "la coincidencia otra vez")
        # Over to the cover of the only match, and Enter on it.
        self.ir_con_flechas(".em-rejilla-resultados .em-tarjeta-boton")
        self.sesion.pulsar(ENTER)
        v = self.esperar_vista(lambda v: v["dialogo"] is None and v["elegida"] == "Marea de medianoche",
                               "la canción elegida en la lista")
        self.assertEqual(v["titulos"], ["Marea de medianoche"])
        v = self.tocar_la_elegida()
        self.assertEqual(v["pie"], "Marea de medianoche")

        # Reopened, the dialog shows the filter in force, whole, ready to be typed over.
        self.sesion.pulsar("f")
        v = self.esperar_vista(lambda v: v["dialogo"] == "Buscar música" and v["enDialogo"], "el buscador otra vez")
        self.assertEqual((v["campo"], v["cuenta"]), ("MAREA", "1 canción"))
        elegido = self.sesion.ejecutar("return document.activeElement.querySelector('.em-campo-elegido').textContent")
        self.assertEqual(elegido, "MAREA")
        self.sesion.pulsar(ESCAPE)
        v = self.esperar_vista(lambda v: v["dialogo"] is None, "el buscador cerrado")
        self.assertFalse(v["pausado"])

    def test_elige_artista_letra_y_genero_en_el_explorador(self):
        self.iniciar(portadaReposoSegundos=0)
        # Artists: the sign's button, then the filter typed on a keyboard and Enter on the card.
        self.pulsar_boton("Artistas")
        v = self.esperar_vista(lambda v: v["dialogo"] == "Artistas" and v["enDialogo"], "el explorador de artistas")
        self.assertEqual(v["foco"], "Buscar artista")
        self.sesion.pulsar("z", "e", "n")
        self.sesion.esperar_script("return document.querySelectorAll('.em-tarjeta').length === 1", que="un artista")
        self.sesion.pulsar(ABAJO)
        self.esperar_vista(lambda v: "Zenaida Robles" in (v["foco"] or ""), "el artista con el foco")
        self.sesion.pulsar(ENTER)
        v = self.esperar_vista(lambda v: v["dialogo"] is None and v["filas"] == 3, "los temas del artista")
        self.assertEqual(sorted(v["titulos"]), ["Copa rota", "Paloma del monte", "Sombrero al viento"])
        self.sesion.esperar_script(
            "return document.querySelector('.kv-titulo-vista').textContent === 'Zenaida Robles'",
            que="el artista sobre la portada")

        # Letters: the "abecedario" key; a letter without artists does nothing, ñ picks Ñ.
        self.sesion.pulsar("a")
        v = self.esperar_vista(lambda v: v["dialogo"] == "Abecedario" and v["enDialogo"], "el abecedario")
        self.assertEqual(v["foco"], "A")
        # Keys are handled in order: once the arrows have moved the focus, "x" has had its turn.
        self.sesion.pulsar("x", DERECHA, DERECHA)
        v = self.esperar_vista(lambda v: v["foco"] == "H" or v["dialogo"] != "Abecedario", "el foco en la H")
        self.assertEqual((v["dialogo"], v["foco"]), ("Abecedario", "H"))
        self.sesion.pulsar("ñ")
        v = self.esperar_vista(lambda v: v["dialogo"] is None and v["filas"] == 2, "los temas de la Ñ")
        self.assertEqual(sorted(v["titulos"]), ["Montuno", "Pregón del mar"])

        # Genres: the "genero" key, the filter without accents, arrows down to the cover.
        self.sesion.pulsar("g")
        v = self.esperar_vista(lambda v: v["dialogo"] == "Géneros musicales" and v["enDialogo"], "los géneros")
        # Each cover's icon glows in its picture's colour (the colour comes by class).
        colores = self.sesion.ejecutar("""return [...document.querySelectorAll('.em-portada-genero')].map((p) => [
            getComputedStyle(p).getPropertyValue('--genero-color').trim(),
            (decodeURIComponent(p.querySelector('img').src).match(/stop-color="(#[0-9a-f]{6})"/) || [])[1]]);""")
        self.assertTrue(colores)
        for brillo, dibujo in colores:
            self.assertEqual(brillo, dibujo)
        self.sesion.pulsar("n", "o", "r", "t", "e", "n", "o")
        self.sesion.esperar_script("return document.querySelectorAll('.em-genero').length === 1", que="un género")
        self.sesion.pulsar(ABAJO, ENTER)
        v = self.esperar_vista(lambda v: v["dialogo"] is None and v["filas"] == 4, "los temas del género")
        self.assertIn("Polvo y tequila", v["titulos"])

    def test_reposo_aparece_tras_el_tiempo_y_la_primera_tecla_lo_quita(self):
        self.iniciar(portadaReposoSegundos=REPOSO)
        # The second artist (one with a cover), its second song.
        self.sesion.pulsar(DERECHA, DERECHA)
        self.sesion.esperar_script(
            "return document.querySelector('.kv-titulo-vista').textContent === 'Grupo Relámpago'", que="el artista")
        self.sesion.pulsar(ABAJO)
        v = self.esperar_vista(lambda v: v["seleccion"] == 1, "la segunda fila")
        # Taken before the keys that start the song: the idle time counts from the last of them
        # (or from the start), so however slow the machine, it lies inside what is measured.
        t0 = time.time()
        v = self.tocar_la_elegida()
        tocada = v["pie"]
        v = self.esperar_vista(lambda v: v["dialogo"] == "Canción en reproducción" and v["enDialogo"],
                               "la pantalla de reposo", REPOSO + 20)
        self.assertGreaterEqual(time.time() - t0, REPOSO - 0.1)
        self.assertEqual(v["foco"], "Volver a la cantarel")
        self.assertEqual(self.sesion.ejecutar("return document.querySelector('.em-reposo-titulo').textContent"), tocada)
        self.captura("reposo-1280x820.png")
        # The first key only uncovers the jukebox: the selection does not move.
        self.sesion.pulsar(ABAJO)
        v = self.esperar_vista(lambda v: v["dialogo"] is None, "la rockola de vuelta")
        self.assertEqual(v["seleccion"], 1)
        self.assertFalse(v["pausado"])
        # Untouched again, it comes back; a dialog open keeps it away.
        self.tamano(1920, 1080)
        self.esperar_vista(lambda v: v["dialogo"] == "Canción en reproducción", "el reposo otra vez", REPOSO + 20)
        self.captura("reposo-1920x1080.png")
        self.sesion.pulsar("x")
        self.esperar_vista(lambda v: v["dialogo"] is None, "la rockola de vuelta")
        self.sesion.pulsar("f")
        self.esperar_vista(lambda v: v["dialogo"] == "Buscar música", "el buscador")
        # A page timer set now, longer than the idle time, fires after the idle timer armed by
        # the last key: by then the idle screen has had its turn.
        self.sesion.ejecutar_async("const [ms, listo] = arguments; setTimeout(listo, ms);", (REPOSO + 0.5) * 1000)
        self.assertEqual(self.vista()["dialogo"], "Buscar música")

    def test_capturas_de_los_dialogos_en_los_tres_skins(self):
        self.iniciar(portadaReposoSegundos=0)
        for skin in ("sotaval", "brindex", "quelmar"):
            if skin != "sotaval":
                arnes.skin_elegir(self.sesion, skin)
                self.esperar_vista(lambda v: v["skin"] == skin, f"la rockola con {skin}")
            for ancho, alto in ((1280, 820), (1920, 1080)):
                self.tamano(ancho, alto)
                self.sesion.pulsar("f")
                self.esperar_vista(lambda v: v["dialogo"] == "Buscar música" and v["enDialogo"], "el buscador")
                self.escribir_en_pantalla("LA")
                self.captura(f"buscador-{skin}-{ancho}x{alto}.png")
                self.sesion.pulsar(ESCAPE)
                self.sesion.pulsar("g")
                self.esperar_vista(lambda v: v["dialogo"] == "Géneros musicales", "los géneros")
                self.captura(f"generos-{skin}-{ancho}x{alto}.png")
                self.sesion.pulsar(ESCAPE)
                self.sesion.pulsar("a")
                self.esperar_vista(lambda v: v["dialogo"] == "Abecedario", "el abecedario")
                self.captura(f"abecedario-{skin}-{ancho}x{alto}.png")
                self.sesion.pulsar(ESCAPE)
                if skin != "quelmar":
                    self.esperar_vista(lambda v: v["dialogo"] is None, "el abecedario cerrado")
                    self.pulsar_boton("Artistas" if skin == "sotaval" else "ART")
                    self.esperar_vista(lambda v: v["dialogo"] == "Artistas" and v["enDialogo"], "los artistas")
                    self.sesion.pulsar(ABAJO, DERECHA)
                    self.captura(f"artistas-{skin}-{ancho}x{alto}.png")
                    self.sesion.pulsar(ESCAPE)
                self.esperar_vista(lambda v: v["dialogo"] is None, "los diálogos cerrados")


if __name__ == "__main__":
    unittest.main()
