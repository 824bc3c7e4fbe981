"""The jukebox screen in the real program, driven with keys only: browse a generated local
library, confirm a play and hear it start, queue a second track, switch skins from the
settings without a reload; screenshots of each skin at 1280 x 820 and 1920 x 1080."""
import atexit
import os
import unittest

import arnes
from arnes import ABAJO, ARRIBA, DERECHA, IZQUIERDA, ENTER, TAB, ESCAPE

# Room for a 1920 x 1080 window with its frame.
pantalla = arnes.Pantalla("1960x1200x24")
atexit.register(pantalla.cerrar)


# Artist folders with their genre and titles; covers for some, one karaoke and one video.
BIBLIOTECA = {
    ("Los Faroles del Puerto", "Cumbia"): ["Marea de medianoche", "Caracol dorado", "Baile en el muelle",
                                          "La lancha del amor", "Sirena del malecón"],
    ("Amparo Vidal", "Bolero"): ["Tu nombre en la arena", "Ventanas de abril", "Luna de papel",
                                 "Quédate un minuto"],
    ("Grupo Relámpago", "Rock"): ["Carretera 57", "Fuego lento", "Noche eléctrica", "Tormenta de verano",
                                  "Motor encendido", "Ciudad de neón"],
    ("Hermanos Quintana", "Norteño"): ["Acordeón de mi tierra", "El corrido del sauce", "Polvo y tequila",
                                       "Rancho la esperanza"],
    ("Dúo Arcoíris", "Balada"): ["Cartas sin remitente", "Horizonte", "Primavera otra vez"],
    ("Sonido Tropical 2000", "Cumbia"): ["Cumbia del sol", "La palmera", "Tambores de fiesta",
                                         "Sabor a mango"],
    ("Zenaida Robles", "Ranchera"): ["Paloma del monte", "Copa rota", "Sombrero al viento"],
}


# The list's built rows: how many, the first, the selected one and whether it is seen whole.
LISTA_FUNCION = """() => {
  const c = document.querySelector('#pantalla-cantarel .kv-lista');
  const filas = [...c.querySelectorAll('[data-fila]')];
  const e = c.querySelector('.kv-fila-elegida');
  const rc = c.getBoundingClientRect();
  const re = e && e.getBoundingClientRect();
  return {construidas: filas.length, primera: Number(filas[0].dataset.fila),
          primeraArriba: Math.abs(filas[0].getBoundingClientRect().top - rc.top) < 20,
          elegida: e ? Number(e.dataset.fila) : null,
          aLaVista: !!re && re.top >= rc.top - 1 && re.bottom <= rc.bottom + 1};
}"""
LISTA = f"return ({LISTA_FUNCION})();"


class Cantarel(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.hogar = arnes.Hogar()
        cls.musica = os.path.join(cls.hogar.raiz, "Música del bar")
        arnes.biblioteca_generar(cls.musica, BIBLIOTECA)
        karaoke = os.path.join(cls.musica, "Karaoke")
        os.makedirs(karaoke)
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=frequency=500:duration=12", "-c:a", "libmp3lame",
                     os.path.join(karaoke, "Amparo Vidal - Luna de papel.mp3"))
        with open(os.path.join(karaoke, "Amparo Vidal - Luna de papel.cdg"), "wb") as f:
            f.write(b"\x09" * 24 * 300)
        videos = os.path.join(cls.musica, "Videos")
        os.makedirs(videos)
        arnes.ffmpeg("-f", "lavfi", "-i", "testsrc2=size=320x240:rate=15", "-f", "lavfi", "-i",
                     "sine=frequency=700:duration=12", "-t", "12", "-c:v", "libx264", "-preset", "ultrafast",
                     "-c:a", "aac", "-metadata", "title=Noche eléctrica (en vivo)", "-metadata",
                     "artist=Grupo Relámpago", os.path.join(videos, "noche.mp4"))
        # The idle screen stays off: nothing here waits for it, and on a busy machine ten quiet
        # seconds between two keys would let it cover the jukebox and swallow the next key.
        cls.hogar.ajustes_escribir({"fuente": "local", "carpetas": [cls.musica], "nombre": "Cantina La Estrella",
                                    "volumen": 0.6, "portadaReposoSegundos": 0})

    @classmethod
    def tearDownClass(cls):
        cls.hogar.borrar()

    # ---- helpers ----
    def vista(self):
        return self.sesion.ejecutar(arnes.guion_rockola(
            "return {foco: a && a.textContent, aviso: texto('.kv-aviso')};"))

    def avisos(self):
        """Every notice shown since the page loaded: each lasts a few seconds, so a slow read
        could miss one that was there."""
        return self.sesion.ejecutar("return window.__avisos")

    def esperar_vista(self, condicion, que, limite=20):
        return arnes.esperar_estado(self.vista, condicion, limite, 0.1, que)

    def tamano(self, ancho, alto):
        arnes.ventana_tamano(pantalla, self.sesion, ancho, alto)

    def captura(self, nombre):
        self.esperar_vista(lambda v: v["aviso"] is None, "el aviso cerrado")
        arnes.ventana_captura(pantalla, nombre)

    def hasta_la_ultima_fila(self, skin):
        """Rows out of view are not built: the last one is reached with the keys and seen whole,
        and scrolled back up (as the bar does) the first row is there again."""
        v = self.vista()
        total = v["filas"]
        if v["seleccion"] < total - 1:
            self.sesion.pulsar(*[ABAJO] * (total - 1 - v["seleccion"]))
        self.esperar_vista(lambda v: v["seleccion"] == total - 1, f"la última fila elegida en {skin}")
        lista = self.sesion.ejecutar(LISTA)
        self.assertEqual(lista["elegida"], total - 1)
        self.assertTrue(lista["aLaVista"], lista)
        self.assertLess(lista["construidas"], total)
        self.sesion.ejecutar("document.querySelector('#pantalla-cantarel .kv-lista').scrollTop = 0")
        self.sesion.esperar_script(f"const l = ({LISTA_FUNCION})(); return l.primera === 0 && l.primeraArriba",
                                   que=f"la primera fila de vuelta en {skin}")

    def skin_desde_ajustes(self, skin):
        arnes.skin_elegir(self.sesion, skin)
        return self.esperar_vista(lambda v: v["skin"] == skin, f"la rockola con {skin}")

    # ---- the test ----
    def test_con_teclas_toca_encola_y_cambia_de_skin(self):
        self.sesion = arnes.Sesion(pantalla, self.hogar, arnes.PROGRAMA)
        try:
            self.esperar_vista(lambda v: v["filas"] > 20, "la lista de la rockola", 60)
            self.sesion.ejecutar(
                """window.__sinRecarga = true;
                   window.__avisos = [];
                   new MutationObserver((cambios) => cambios.forEach((c) => c.addedNodes.forEach((n) => {
                     if (n.nodeType !== 1) return;
                     const avisos = n.matches('.kv-aviso') ? [n] : n.querySelectorAll('.kv-aviso');
                     avisos.forEach((a) => window.__avisos.push(a.textContent));
                   }))).observe(document.body, {childList: true, subtree: true});""")
            self.tamano(1280, 820)

            # Browse: down three rows, then the next artist and back to all music.
            self.sesion.pulsar(ABAJO, ABAJO, ABAJO)
            v = self.esperar_vista(lambda v: v["seleccion"] == 3, "la cuarta fila elegida")
            self.sesion.pulsar(ARRIBA)
            v = self.esperar_vista(lambda v: v["seleccion"] == 2, "la tercera fila elegida")
            self.sesion.pulsar(DERECHA)
            v = self.esperar_vista(lambda v: v["seleccion"] == 0 and v["filas"] < 10, "el primer artista")
            # The cover's column follows the list a frame later.
            self.sesion.esperar_script(
                "return document.querySelector('.kv-titulo-vista').textContent !== 'TODA LA MÚSICA'",
                que="el artista sobre la portada")
            self.sesion.pulsar(ABAJO)
            v = self.esperar_vista(lambda v: v["seleccion"] == 1, "la segunda canción del artista")
            primera = v["elegida"]

            # Play: Enter opens the confirmation with the focus on "Cancelar"; Tab, Enter plays.
            self.sesion.pulsar(ENTER)
            self.esperar_vista(lambda v: v["dialogo"] == "Reproducir canción" and v["foco"] == "Cancelar",
                               "la confirmación con el foco en «Cancelar»")
            self.assertIn("Sin cobro", self.sesion.ejecutar("return document.querySelector('.em-costo').textContent"))
            self.sesion.pulsar(TAB, ENTER)
            v = self.esperar_vista(lambda v: v["dialogo"] is None and not v["pausado"] and v["tiempo"] > 1.0,
                                   "la canción sonando", 20)
            self.assertEqual(v["pie"], primera)
            t0 = v["tiempo"]
            self.esperar_vista(lambda v: v["tiempo"] > t0 + 0.8, "el tiempo que avanza")

            # Queue a second track: the next artist, first row, Q and confirm.
            self.sesion.pulsar(DERECHA)
            v = self.esperar_vista(lambda v: v["seleccion"] == 0 and v["elegida"] not in (None, primera),
                                   "otro artista")
            segunda = v["elegida"]
            self.sesion.pulsar("q")
            self.esperar_vista(lambda v: v["dialogo"] == "Añadir a la cola", "la confirmación de la cola")
            self.sesion.pulsar(TAB, ENTER)
            self.esperar_vista(lambda v: v["cola"] == 2, "dos temas en la cola")
            self.assertIn(f"Añadida a la cola: {segunda}", self.avisos())
            # Escape in the confirmation cancels and leaves the queue as it is.
            self.sesion.pulsar("v")
            self.esperar_vista(lambda v: v["dialogo"] == "Prioridad VIP", "la confirmación VIP")
            self.sesion.pulsar(ESCAPE)
            v = self.esperar_vista(lambda v: v["dialogo"] is None, "la confirmación cerrada")
            self.assertEqual(v["cola"], 2)
            # Back to all music for the pictures.
            self.sesion.pulsar(IZQUIERDA)
            self.sesion.clic(self.sesion.buscar('.kv-filtro[aria-label^="Quitar el artista"]'))
            self.esperar_vista(lambda v: v["filas"] > 20, "toda la música")
            self.sesion.pulsar(ABAJO, ABAJO, ABAJO, ABAJO)
            self.esperar_vista(lambda v: v["seleccion"] == 4, "una fila elegida")
            self.captura("cantarel-sotaval-1280x820.png")
            self.hasta_la_ultima_fila("sotaval")
            self.sesion.pulsar(*[ARRIBA] * (self.vista()["seleccion"] - 4))
            self.esperar_vista(lambda v: v["seleccion"] == 4 and v["elegida"] is not None, "la quinta fila de vuelta")

            # Skins switch from the settings; the page is not reloaded and the music goes on.
            for skin in ("brindex", "quelmar"):
                v = self.skin_desde_ajustes(skin)
                self.assertTrue(self.sesion.ejecutar("return window.__sinRecarga === true"))
                self.assertFalse(v["pausado"] and v["cola"] == 0)
                if skin == "brindex":
                    self.sesion.pulsar(ARRIBA)
                    self.esperar_vista(lambda v: v["seleccion"] == 2, "una fila elegida en brindex")
                self.captura(f"cantarel-{skin}-1280x820.png")

            self.tamano(1920, 1080)
            self.captura("cantarel-quelmar-1920x1080.png")
            for skin in ("sotaval", "brindex"):
                self.skin_desde_ajustes(skin)
                self.captura(f"cantarel-{skin}-1920x1080.png")
            self.assertEqual(self.vista()["cola"], 2)
        finally:
            self.sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
