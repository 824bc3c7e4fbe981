"""A song that cannot play does not stop the jukebox, nor do several in a row. In the real program,
with keys: songs of a music folder, the first playing and the others queued with Q; some files
are removed while the first plays (a file deleted, a USB drive pulled). The guest reads which
song did not play and that its file is gone, at the foot of the screen too, and once the notice
has been read the queue goes on with the next song that plays; with every song after the first
gone, the jukebox ends idle with the reason on screen, within the bottom strip (two lines at
most, a longer one cut with an ellipsis) in every skin at 1280 x 820 and 1920 x 1080. A queue
read back after a crash of the window, whose song's file went with it, goes on with the next song
the same way.

The songs on the bar's account are in test_cancion_del_servidor_que_falla.py.

The program runs as a desktop starts it, with WebKit's inspector server on, and WebDriver
sessions attach to it: a session ends with the process it drove."""
import atexit
import os
import time
import unittest

import arnes
from rockola_que_falla import FALTA, TITULOS, Rockola

# Room for a 1920 x 1080 window with its frame.
pantalla = arnes.Pantalla("1960x1200x24")
atexit.register(pantalla.cerrar)


class ArchivoQueYaNoEsta(Rockola):
    pantalla = pantalla

    def setUp(self):
        self.hogar = arnes.Hogar()
        self.addCleanup(self.hogar.borrar)

    def arrancar(self, segundos):
        """The first songs, one of each of these lengths, in the music folder, and the program on
        them."""
        musica = self.hogar.carpeta("Música del bar")
        self.archivos = {}
        for n, (titulo, s) in enumerate(zip(TITULOS, segundos)):
            self.archivos[titulo] = os.path.join(musica, f"{n + 1} {titulo}.mp3")
            arnes.ffmpeg("-f", "lavfi", "-i", f"sine=frequency={420 + 80 * n}:duration={s}",
                         "-c:a", "libmp3lame", "-b:a", "64k", "-metadata", f"title={titulo}",
                         "-metadata", "artist=Banco de Pruebas", self.archivos[titulo])
        self.hogar.ajustes_escribir({"fuente": "local", "carpetas": [musica], "volumen": 0.3,
                                     "portadaReposoSegundos": 0})
        self.programa = arnes.ProgramaInspeccionado(self.pantalla, self.hogar,
                                                    registro=os.path.join(self.hogar.raiz, "programa.log"))
        self.addCleanup(self.programa.cerrar)

    def test_las_canciones_borradas_se_dicen_y_suenan_las_que_siguen(self):
        # The first ends soon after the other four are queued; the fourth is short.
        self.arrancar((30, 90, 90, 8, 90))
        cola = self.tocar_la_primera_y_encolar(4)
        self.assertEqual(cola, list(TITULOS))
        # Two in a row are gone.
        os.remove(self.archivos[TITULOS[1]])
        os.remove(self.archivos[TITULOS[2]])

        self.dichas_una_tras_otra(TITULOS[1:3], FALTA)
        e = self.sonando(TITULOS[3], "la cuarta, tras los avisos de la segunda y la tercera", 60)
        self.assertEqual((e["cola"], e["error"]), (list(TITULOS), None))
        e = self.sonando(TITULOS[4], "la quinta, tras la cuarta", 60)
        self.assertEqual((e["cola"], e["error"]), (list(TITULOS), None))
        avisos = self.avisos()
        fallo = max(i for i, a in enumerate(avisos) if a.startswith(f"No se reprodujo «{TITULOS[2]}»"))
        # the fourth started after the guest was told of the third, never before
        self.assertIn(f"Reproduciendo: {TITULOS[3]}", avisos[fallo + 1:], avisos)
        self.assertIn(f"Reproduciendo: {TITULOS[4]}", avisos[fallo + 1:], avisos)

    def test_sin_ninguna_de_las_que_siguen_queda_ociosa_y_lo_dice_al_pie(self):
        self.arrancar((20, 90, 90))
        self.tocar_la_primera_y_encolar(2)
        # The drive with the music is pulled: no song after the first is there.
        for titulo in TITULOS[1:3]:
            os.remove(self.archivos[titulo])

        self.dichas_una_tras_otra(TITULOS[1:3], FALTA)
        e = self.esperar(lambda e: e["dejada"], "la rockola ociosa tras la última", 30)
        # Idle for good: nothing loads again by itself, the reason stays.
        time.sleep(12)
        despues = self.estado()
        for clave in ("actual", "error", "cargas", "dejada", "sonando"):
            self.assertEqual(despues[clave], e[clave], clave)
        self.assertEqual((despues["actual"], despues["error"], despues["sonando"]), (TITULOS[2], FALTA, False))
        self.assertEqual(despues["cargas"], 2 + 1, "la primera y cada una de las que faltan, una vez")
        self.revisar_el_pie("falta", FALTA)

    def test_tras_una_caida_la_cancion_que_no_esta_da_paso_a_la_siguiente(self):
        self.arrancar((90, 90, 90))
        self.tocar_la_primera_y_encolar(2)
        self.esperar(lambda e: e["tiempo"] > 3, "la primera sonando")
        def guardada():
            r = self.hogar.sesion_en_disco().get("reproductor") or {}
            return len(r.get("cola", [])) == 3 and r.get("tiempo", 0) > 2
        arnes.esperar(guardada, 20, 0.1, "la sesión en el disco")
        # The window falls, and the song's file is gone when it comes back.
        os.remove(self.archivos[TITULOS[0]])
        self.programa.tumbar_ventana()

        e = self.sonando(TITULOS[1], "la segunda tras la caída", 120)
        self.assertEqual((e["cola"], e["error"]), (list(TITULOS[:3]), None))
        self.assertIsNotNone(e["primerAviso"])
        # the guest was told which song did not play (the window writes the page's console)
        self.assertIn(f"Fallo: {FALTA}", self.programa.log())


if __name__ == "__main__":
    unittest.main()
