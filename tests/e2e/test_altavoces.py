"""What the speakers get from the real jukebox: the program plays to a sound server of the
test's own, which records the mix of every stream it opens. The music is heard once, at the
player's volume; volume 0 and the mute key silence it; on the first page, on the next track by
the guest's key, and on the page that comes back after its web process was killed.

The songs are noise: two copies of it, however far apart, add up to at least 1.4 times the
level of one, so a level within 15 % of the expected one is the music heard once. It is kept
below 6 kHz, which every resampler on the way passes whole."""
import os
import statistics
import unittest

import arnes
from arnes import ABAJO, ENTER, TAB

pantalla = arnes.pantalla_compartida()

# `cambios` counts the element's volumechange events since the page was read first.
ESTADO = arnes.guion_rockola("""if (!r || !m) return null;
            if (m.__cambios === undefined) {
              m.__cambios = 0;
              m.addEventListener('volumechange', () => { m.__cambios += 1; });
            }
            return {actual: e.actual && e.actual.titulo, cola: e.cola.length,
                    sonando: e.sonando && !m.paused, preparando: e.preparando, error: e.error,
                    volumen: e.volumen, silenciado: e.silenciado, volumenMedio: m.volume, mudo: m.muted,
                    cambios: m.__cambios};""")

VOLUMEN = 0.6
PASO = 0.45  # each volume key, as the settings give it in percent
MARGEN = 0.15  # of the expected level
CALLADO = 0.01  # of the song's level, the loudest window of a silence


class LoQueSuenaEnLosAltavoces(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.hogar, cls.altavoces = arnes.hogar_con_altavoces(cls)
        musica = cls.hogar.carpeta("Música")
        cls.llenos = {}
        # one song in mono and one in stereo: the element changes its channel count between them
        for n, (titulo, canales) in enumerate((("Alba", 1), ("Brisa", 2))):
            ruta = os.path.join(musica, f"{titulo}.mp3")
            ruido = f"anoisesrc=color=white:amplitude=0.25:duration=120:seed={n + 1},lowpass=f=6000,lowpass=f=6000"
            arnes.ffmpeg("-f", "lavfi", "-i", ruido, "-ac", str(canales), "-c:a", "libmp3lame", "-b:a", "128k",
                         "-metadata", f"title={titulo}", "-metadata", f"artist=Artista {titulo}", ruta)
            cls.llenos[titulo] = arnes.nivel_archivo(ruta)
        teclado = {"pasoVolumen": round(PASO * 100), "asignaciones": {"silencio": "KeyX"}}
        cls.hogar.ajustes_escribir({"fuente": "local", "carpetas": [musica], "volumen": VOLUMEN,
                                    "portadaReposoSegundos": 0, "teclado": teclado})
        cls.programa = cls.enterClassContext(
            arnes.ProgramaInspeccionado(pantalla, cls.hogar, registro=os.path.join(cls.hogar.raiz, "programa.log")))

    def estado(self):
        return self.programa.leer(ESTADO)

    def esperar(self, condicion, que, limite=30):
        return arnes.esperar_estado(self.estado, condicion, limite, 0.1, que)

    def pulsar(self, tecla, condicion, que):
        """Presses a key of the jukebox and waits until the player shows its effect; the sound
        follows a little later, which the measures wait for."""
        self.programa.sesion().pulsar(tecla)
        return self.esperar(condicion, que)

    def sonando(self, titulo, que, limite=60):
        return self.esperar(lambda e: e["actual"] == titulo and e["sonando"] and not e["preparando"]
                            and e["tiempo"] > 1, que, limite)

    def nivel(self, titulo, volumen, que):
        """The level the speakers get, as a fraction of the song's own at full volume, checked
        against the player's volume once two measures in a row agree with it and with each
        other; answers it. The media element keeps the player's volume (as the sound server
        rounds it) and mute, and nobody sets them while nothing changes."""
        e = self.estado()
        self.assertEqual((e["actual"], e["silenciado"], e["mudo"]), (titulo, False, False), que)
        self.assertAlmostEqual(e["volumen"], volumen, places=6, msg=que)
        self.assertAlmostEqual(e["volumenMedio"], volumen, delta=1e-3, msg=que)
        margen = MARGEN * volumen

        def medida(grabacion):
            return statistics.median(grabacion) / self.llenos[titulo]

        def asentado(anterior, ultima):
            a, b = medida(anterior), medida(ultima)
            return abs(a - b) <= margen and abs(a - volumen) <= margen and abs(b - volumen) <= margen
        nivel = medida(self.altavoces.escuchar_hasta(asentado))
        self.assertAlmostEqual(nivel, volumen, delta=margen,
                               msg=f"{que}: suena a {nivel:.3f} del nivel de la canción con el volumen en {volumen}")
        self.assertEqual(self.estado()["cambios"], e["cambios"], f"{que}: el volumen del elemento cambia solo")
        return nivel

    def callado(self, titulo, que):
        def mas_alto(grabacion):
            return max(grabacion) / self.llenos[titulo]
        nivel = mas_alto(self.altavoces.escuchar_hasta(lambda a, b: mas_alto(a) < CALLADO and mas_alto(b) < CALLADO))
        self.assertLess(nivel, CALLADO, f"{que}: suena a {nivel:.3f} del nivel de la canción")

    def test_la_musica_suena_una_vez_con_el_volumen_y_el_silencio_del_reproductor(self):
        s = self.programa.sesion()
        self.esperar(lambda e: e["filas"] >= 2, "la rockola con sus canciones", 60)
        s.pulsar(ENTER)
        self.esperar(lambda e: e["dialogo"] == "Reproducir canción", "la confirmación")
        s.pulsar(TAB, ENTER)
        self.sonando("Alba", "la primera sonando")
        s.pulsar(ABAJO, "q")
        self.esperar(lambda e: e["dialogo"] == "Añadir a la cola", "la confirmación de la cola")
        s.pulsar(TAB, ENTER)
        self.esperar(lambda e: e["dialogo"] is None and e["cola"] == 2, "dos en la cola")

        alto = self.nivel("Alba", VOLUMEN, "la primera")
        bajo = VOLUMEN - PASO
        self.pulsar("-", lambda e: abs(e["volumen"] - bajo) < 1e-6, "el volumen bajado")
        self.assertAlmostEqual(alto / self.nivel("Alba", bajo, "con el volumen bajado"), VOLUMEN / bajo,
                               delta=MARGEN * 2 * VOLUMEN / bajo)
        self.pulsar("-", lambda e: e["volumen"] == 0, "el volumen en 0")
        self.callado("Alba", "con el volumen en 0")
        self.pulsar("=", lambda e: abs(e["volumen"] - PASO) < 1e-6, "el volumen subido")
        self.pulsar("x", lambda e: e["silenciado"], "silenciada")
        self.callado("Alba", "silenciada")
        self.pulsar("x", lambda e: not e["silenciado"], "con sonido otra vez")
        self.nivel("Alba", PASO, "con sonido otra vez")

        # The next one, by the guest's key.
        s.pulsar("n")
        self.sonando("Brisa", "la siguiente sonando")
        antes = self.nivel("Brisa", PASO, "la siguiente")

        # The page that comes back plays on at the volume it had (kept in the settings).
        arnes.esperar(lambda: self.hogar.ajustes_leer().get("volumen") == PASO, 10, 0.1, "el volumen guardado")
        self.programa.matar_paginas()
        self.sonando("Brisa", "la misma tras perder la página", 90)
        self.assertAlmostEqual(self.nivel("Brisa", PASO, "tras perder la página"), antes, delta=MARGEN * antes)
        self.pulsar("=", lambda e: abs(e["volumen"] - 2 * PASO) < 1e-6, "el volumen subido tras perder la página")
        self.nivel("Brisa", 2 * PASO, "con el volumen subido tras perder la página")
        self.pulsar("x", lambda e: e["silenciado"], "silenciada tras perder la página")
        self.callado("Brisa", "silenciada tras perder la página")

        self.assertEqual(self.altavoces.dejado_al_usuario(), [], "la prueba escribió en el HOME de quien la corre")


if __name__ == "__main__":
    unittest.main()
