"""A lost page comes back: with a track playing in the real jukebox, the page's web process is
killed (kill -9, as a crash or the kernel would); the program loads the page again and the same
queue plays on from where it was. Losses that repeat wait longer and the operator is told, in
a notice below the jukebox's header that the accept key closes. A page lost while a paid start
waits for its charge retries that charge with the same request id: one charge, and the song
plays. A paid song that loses the page twice in a row is left behind for good, never started
again with a new charge, and the notice names it; the queue's counter then names no position.
How soon it plays again is measured by bench/resistencia/recuperacion.py.

The program runs as a desktop starts it, with WebKit's inspector server on, and WebDriver
sessions attach to it: a session ends with the web process it drove."""
import json
import os
import time
import unittest

import arnes
import cdg_sintetico
from arnes import ENTER

pantalla = arnes.pantalla_compartida()

TITULOS = ("Alba", "Brisa", "Cumbre")


def canciones(hogar, karaoke=()):
    """The three songs of 90 s in the home's music folder, those named in `karaoke` as a
    karaoke pair (MP3+CD+G); answers the folder."""
    musica = hogar.carpeta("Música")
    for n, titulo in enumerate(TITULOS):
        nombre = f"Karaoke {titulo}" if titulo in karaoke else titulo
        arnes.ffmpeg("-f", "lavfi", "-i", f"sine=frequency={400 + 60 * n}:duration=90", "-c:a", "libmp3lame",
                     "-b:a", "64k", "-metadata", f"title={titulo}", "-metadata", f"artist=Artista {titulo}",
                     os.path.join(musica, f"{nombre}.mp3"))
        if titulo in karaoke:
            cdg_sintetico.escribir(os.path.join(musica, f"{nombre}.cdg"), 90)
    return musica


ESTADO = arnes.guion_rockola("""if (!r || !m) return null;
            return {cola: e.cola.map((p) => p.titulo), actual: e.actual && e.actual.titulo,
                    sonando: e.sonando && !m.paused, preparando: e.preparando, error: e.error,
                    karaoke: !!(e.actual && e.actual.karaoke), mudo: m.muted, volumenMedio: m.volume,
                    silenciado: e.silenciado, volumen: e.volumen,
                    filas: document.querySelectorAll('.kv-fila').length, alerta: texto('.kv-aviso-recuperacion'),
                    contador: (texto('.kv-chip-cola') || '').trim()};""")


class Rockola(arnes.TeclasDelCliente, unittest.TestCase):
    """Reads the jukebox of `self.programa`, which may be loading its page again."""

    def estado(self):
        return self.programa.leer(ESTADO)

    def esperar(self, condicion, que, limite=30):
        return arnes.esperar_estado(self.estado, condicion, limite, 0.1, que)


class Recuperacion(Rockola):
    @classmethod
    def setUpClass(cls):
        cls.hogar = cls.enterClassContext(arnes.Hogar())
        musica = canciones(cls.hogar)
        cls.hogar.ajustes_escribir({"fuente": "local", "carpetas": [musica], "repetir": "todas",
                                    "volumen": 0.6, "portadaReposoSegundos": 0})
        cls.registro = os.path.join(cls.hogar.raiz, "programa.log")
        cls.programa = cls.enterClassContext(
            arnes.ProgramaInspeccionado(pantalla, cls.hogar, registro=cls.registro))

    def test_pagina_perdida_vuelve_y_la_cola_sigue(self):
        self.esperar(lambda e: e["filas"] >= 3, "la rockola con sus canciones", 60)
        # A guest plays the first song and queues the next two, with keys.
        self.tocar_la_elegida()
        self.esperar(lambda e: e["dialogo"] is None and e["sonando"] and not e["preparando"], "la primera sonando")
        for _ in range(2):
            self.encolar_la_siguiente()
        antes = self.esperar(lambda e: len(e["cola"]) == 3 and e["sonando"] and e["tiempo"] > 4, "tres en cola, sonando")
        self.assertEqual(antes["actual"], TITULOS[0])

        # First loss: back at once, the same queue and track from about the same position. (How
        # soon is measured by bench/resistencia/recuperacion.py, not asserted on a busy machine.)
        self.programa.matar_paginas()
        despues = self.esperar(lambda e: e["sonando"] and not e["preparando"] and e["tiempo"] > 0.5,
                               "la página de vuelta y sonando", 60)
        self.assertEqual((despues["cola"], despues["actual"], despues["error"]), (antes["cola"], TITULOS[0], None))
        self.assertGreaterEqual(despues["tiempo"], antes["tiempo"] - 2.5)
        self.assertIsNone(despues["alerta"])
        t1 = despues["tiempo"]
        self.esperar(lambda e: e["tiempo"] > t1 + 1, "la música que avanza")
        self.assertIn("se perdió el proceso de la página de la ventana main", self.programa.log())
        self.assertIn("se vuelve a cargar en 0 s", self.programa.log())

        # A second loss soon after waits a little, goes on with the next song (the same one
        # losing the page twice is left behind) and tells the operator.
        self.programa.matar_paginas()
        otra = self.esperar(lambda e: e["sonando"] and not e["preparando"] and e["tiempo"] > 0.5,
                            "la página de vuelta otra vez", 60)
        self.assertEqual((otra["cola"], otra["actual"]), (antes["cola"], TITULOS[1]))
        self.assertIn("Pasó 2 veces en los últimos 10 minutos", otra["alerta"] or "")
        self.assertIn("se vuelve a cargar en 5 s", self.programa.log())
        # nothing of the web view's own reached the screen
        texto = self.programa.sesion().ejecutar("return document.body.innerText")
        self.assertNotIn("aborted", texto)

        # The notice is a strip of the jukebox below its header, over nothing; the accept key
        # closes it and asks nothing else.
        lugar = self.programa.sesion().ejecutar(
            """const a = document.querySelector('.kv-aviso-recuperacion');
               const c = document.querySelector('.kv-cabecera').getBoundingClientRect();
               return {enMarco: a.parentElement.classList.contains('kv-marco'),
                       bajoCabecera: a.getBoundingClientRect().top >= c.bottom - 0.5};""")
        self.assertEqual(lugar, {"enMarco": True, "bajoCabecera": True})
        self.programa.sesion().pulsar(ENTER)
        v = self.esperar(lambda e: e["alerta"] is None, "el aviso cerrado con aceptar")
        self.assertIsNone(v["dialogo"])
        self.programa.sesion().pulsar(ENTER)
        self.esperar(lambda e: e["dialogo"] == "Reproducir canción", "la confirmación con el siguiente Enter")


class PaginaPerdidaTrasCambiarDeCancion(Rockola):
    """A page lost just after the song changed comes back with the new song from its start, not
    at the time the old one had reached."""

    @classmethod
    def setUpClass(cls):
        cls.hogar = cls.enterClassContext(arnes.Hogar())
        musica = canciones(cls.hogar)
        cls.hogar.ajustes_escribir({"fuente": "local", "carpetas": [musica], "volumen": 0.3,
                                    "portadaReposoSegundos": 0})
        cls.programa = cls.enterClassContext(
            arnes.ProgramaInspeccionado(pantalla, cls.hogar, registro=os.path.join(cls.hogar.raiz, "programa.log")))

    def test_la_siguiente_vuelve_desde_su_inicio(self):
        self.esperar(lambda e: e["filas"] >= 3, "la rockola con sus canciones", 60)
        self.tocar_la_elegida()
        self.esperar(lambda e: e["dialogo"] is None and e["sonando"] and not e["preparando"], "la primera sonando")
        self.encolar_la_siguiente()
        self.esperar(lambda e: len(e["cola"]) == 2 and e["tiempo"] > 15, "la primera a los 15 s", 60)
        self.programa.sesion().pulsar("n")
        self.esperar(lambda e: e["actual"] == TITULOS[1], "la siguiente", 10)
        self.programa.matar_paginas()
        e = self.esperar(lambda e: e["sonando"] and not e["preparando"] and e["tiempo"] > 0.5,
                         "la página de vuelta y sonando", 60)
        self.assertEqual(e["actual"], TITULOS[1])
        self.assertLess(e["tiempo"], 8, e)


class SonidoTrasPerderLaPagina(Rockola):
    """The track that comes back after a lost page is heard, and so is every one after it: the
    media element is not muted and its volume is the player's, which is the settings' one. The
    page that comes back starts its track with no key pressed, loading and seeking it before it
    plays. A song goes on after the first loss; the next one, a karaoke pair (MP3+CD+G), after
    the second."""
    VOLUMEN = 0.45

    @classmethod
    def setUpClass(cls):
        cls.hogar = cls.enterClassContext(arnes.Hogar())
        musica = canciones(cls.hogar, karaoke=("Brisa",))
        cls.hogar.ajustes_escribir({"fuente": "local", "carpetas": [musica], "volumen": cls.VOLUMEN,
                                    "portadaReposoSegundos": 0})
        cls.programa = cls.enterClassContext(
            arnes.ProgramaInspeccionado(pantalla, cls.hogar, registro=os.path.join(cls.hogar.raiz, "programa.log")))

    def oida(self, titulo, que, limite=60):
        """The track playing on for a second past the moment it is read sounding: the web view
        changes the element's sound (if it does) just after it starts."""
        inicio = self.esperar(lambda e: e["actual"] == titulo and e["sonando"] and not e["preparando"]
                              and e["tiempo"] > 0.5, que, limite)
        e = self.esperar(lambda e: e["actual"] == titulo and e["tiempo"] > inicio["tiempo"] + 1, f"{que}, avanzando")
        sonido = {k: e[k] for k in ("mudo", "silenciado")}
        self.assertEqual(sonido, {"mudo": False, "silenciado": False}, que)
        self.assertAlmostEqual(e["volumen"], self.VOLUMEN, places=6, msg=que)
        self.assertAlmostEqual(e["volumenMedio"], e["volumen"], places=6, msg=que)
        return e

    def test_la_musica_que_vuelve_se_oye_con_el_volumen_del_reproductor(self):
        self.esperar(lambda e: e["filas"] >= 3, "la rockola con sus canciones", 60)
        self.tocar_la_elegida()
        self.esperar(lambda e: e["dialogo"] is None and e["sonando"] and not e["preparando"], "la primera sonando")
        self.encolar_la_siguiente()
        self.esperar(lambda e: len(e["cola"]) == 2, "dos en la cola")
        self.oida("Alba", "la primera antes de perder la página")

        self.programa.matar_paginas()
        self.oida("Alba", "la misma canción tras perder la página")

        # The next one in the queue, a karaoke pair, by the guest's key.
        self.programa.sesion().pulsar("n")
        self.assertTrue(self.oida("Brisa", "la siguiente de la cola")["karaoke"])

        self.programa.matar_paginas()
        self.assertTrue(self.oida("Brisa", "el karaoke tras perder la página otra vez", 90)["karaoke"])


class ConCuentaDelBar(Rockola):
    """The jukebox on the bar's server account, with a fresh fake server and home per test."""
    segundos = 60

    def setUp(self):
        self.falsa = arnes.CuentaFalsa()
        self.addCleanup(self.falsa.cerrar)
        self.falsa.sembrar(catalogo={"n": 4, "videos": 0, "segundos": self.segundos})
        self.hogar = arnes.Hogar()
        self.addCleanup(self.hogar.borrar)
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, volumen=0.3))
        self.programa = arnes.ProgramaInspeccionado(pantalla, self.hogar,
                                                    registro=os.path.join(self.hogar.raiz, "programa.log"))
        self.addCleanup(self.programa.cerrar)


class CobroConLaPaginaPerdida(ConCuentaDelBar):
    def cobros(self):
        return [r for r in self.falsa.registro("/api/cantarel/credito") if r["metodo"] == "POST"]

    def test_la_pagina_perdida_durante_el_cobro_cobra_una_vez_y_la_cancion_suena(self):
        self.esperar(lambda e: e["filas"] >= 4, "la rockola con sus canciones", 90)
        # The server takes the charge at once and answers 5 s later.
        self.falsa.regla(ruta="/api/cantarel/credito", aplicar_y_tardar_ms=5000)
        self.tocar_la_elegida()
        arnes.esperar(lambda: self.cobros() or None, 30, que="el cobro en el servidor")
        self.assertEqual(self.falsa.cuenta()["creditos"], 99)
        time.sleep(0.8)
        self.programa.matar_paginas()

        despues = self.esperar(lambda e: e["sonando"] and not e["preparando"] and e["tiempo"] > 0.5,
                               "la página de vuelta y la canción sonando", 90)
        self.assertIsNone(despues["error"])
        # Both the lost page's request and the one of the page that came back have their answer.
        cobros = arnes.esperar(lambda: (c := self.cobros()) and all(r["estado"] == 200 for r in c) and c, 30,
                               que="las respuestas de los cobros")
        solicitudes = {json.loads(r["cuerpo"])["solicitud"] for r in cobros}
        self.assertEqual(len(solicitudes), 1, solicitudes)
        self.assertEqual(self.falsa.cuenta()["creditos"], 99)


class CobroDeUnaCancionQuePierdeLaPaginaDosVeces(ConCuentaDelBar):
    """A paid server song playing loses the page, comes back, and loses it again about 5 s
    later: it is left behind for good (it may be what kills the page), never started again
    with a new charge, and the strip says it was skipped, by name."""
    segundos = 120

    def perder_dos_veces(self, otra_en_cola):
        self.esperar(lambda e: e["filas"] >= 4, "la rockola con sus canciones", 90)
        self.tocar_la_elegida()
        primera = self.esperar(lambda e: e["dialogo"] is None and e["sonando"] and not e["preparando"]
                               and e["tiempo"] > 4, "la primera sonando", 60)["actual"]
        if otra_en_cola:
            self.encolar_la_siguiente()
            self.esperar(lambda e: len(e["cola"]) == 2, "dos en la cola")
        [ruta] = self.falsa.cobros_por_ruta()
        self.programa.matar_paginas()
        self.esperar(lambda e: e["sonando"] and not e["preparando"] and e["tiempo"] > 0.5 and e["actual"] == primera,
                     "la página de vuelta y la misma canción sonando", 90)
        time.sleep(5)
        self.programa.matar_paginas()
        despues = self.esperar(lambda e: e["alerta"] is not None, "la página de vuelta otra vez, con su aviso", 90)
        return primera, ruta, despues

    def test_la_ultima_de_la_cola_no_vuelve_a_empezar_ni_se_cobra_otra_vez(self):
        primera, ruta, despues = self.perder_dos_veces(otra_en_cola=False)
        self.assertIn(f"Se saltó «{primera}»", despues["alerta"])
        self.assertNotIn("siguió donde iba", despues["alerta"])
        # Long enough for a start from 0:00 and its charge to show.
        time.sleep(8)
        e = self.estado()
        self.assertFalse(e["sonando"], e)
        self.assertIsNone(e["actual"], e)
        self.assertEqual(e["cola"], [primera])
        # The guest reads that nothing plays: the queue's counter names no position in it.
        self.assertEqual((e["pie"], e["contador"]), ("Sin reproducción", "Cola 0 de 1"))
        self.assertEqual(len(self.falsa.cobros_por_ruta()[ruta]), 1, self.falsa.cobros_por_ruta())
        self.assertEqual(self.falsa.cuenta()["creditos"], 99)

    def test_con_otra_en_cola_sigue_la_otra_y_la_primera_se_cobro_una_vez(self):
        primera, ruta, despues = self.perder_dos_veces(otra_en_cola=True)
        self.assertIn(f"Se saltó «{primera}»", despues["alerta"])
        self.assertNotIn("siguió donde iba", despues["alerta"])
        e = self.esperar(lambda e: e["sonando"] and not e["preparando"] and e["tiempo"] > 2, "la segunda sonando", 60)
        self.assertNotEqual(e["actual"], primera)
        cobros = self.falsa.cobros_por_ruta()
        self.assertEqual(len(cobros[ruta]), 1, cobros)
        self.assertEqual(sorted(len(v) for v in cobros.values()), [1, 1], cobros)
        self.assertEqual(self.falsa.cuenta()["creditos"], 98)


if __name__ == "__main__":
    unittest.main()
