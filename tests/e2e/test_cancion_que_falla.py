"""A song that cannot play does not stop the jukebox. In the real program, with keys: three songs
of a music folder, the first playing and the other two queued with Q; the second's file is
removed while the first plays (a file deleted, a USB drive pulled). The guest reads which song
did not play, and once the notice has been read the third one plays. A queue read back after a
crash of the window, whose song's file went with it, goes on with the next song the same way.

On the bar's account, a song the server no longer has is left behind like a missing file, and
nothing is charged for it. A failure that would stop any song (here a refused charge: the account
has no credits left) keeps the song and its queue where they are: nothing is skipped, and no song
is charged again by itself.

The program runs as a desktop starts it, with WebKit's inspector server on, and WebDriver
sessions attach to it: a session ends with the process it drove."""
import os
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

TITULOS = ("Primera Prueba Sonora", "Segunda Prueba Sonora", "Tercera Prueba Sonora")
ERROR_PISTA = "Esta pista no se pudo reproducir (formato o conexión)."
RETIRADA = "El archivo de esta canción ya no está disponible en el proveedor. Elige otra canción."

ESTADO = arnes.guion_rockola("""if (!r || !m) return null;
            return {cola: e.cola.map((p) => p.titulo), actual: e.actual && e.actual.titulo,
                    sonando: e.sonando && !m.paused, preparando: e.preparando, error: e.error,
                    primerAviso: texto('.kv-aviso-archivos-apartados')};""")


def sin_guiones(texto):
    return texto.replace("\u00ad", "")


class Rockola(arnes.TeclasDelCliente, unittest.TestCase):
    """The jukebox of `self.programa` (a ProgramaInspeccionado), read with ESTADO."""

    def estado(self):
        return self.programa.leer(ESTADO)

    def esperar(self, condicion, que, limite=30):
        return arnes.esperar_estado(self.estado, condicion, limite, 0.1, que)

    def sonando(self, titulo, que, limite=60):
        return self.esperar(lambda e: e["actual"] == titulo and e["sonando"] and not e["preparando"]
                            and e["tiempo"] > 0.5, que, limite)

    def avisos(self):
        return [sin_guiones(a).strip() for a in self.programa.sesion().ejecutar("return window.__avisos")]

    def tocar_la_primera_y_encolar_dos(self):
        """A guest plays the chosen song and queues the next two, with keys; every passing notice
        from then on is kept (arnes.OBSERVAR_AVISOS)."""
        self.esperar(lambda e: e["filas"] >= 3, "la rockola con sus canciones", 90)
        self.programa.sesion().ejecutar(arnes.OBSERVAR_AVISOS)
        self.tocar_la_elegida()
        primera = self.esperar(lambda e: e["dialogo"] is None and e["sonando"] and not e["preparando"],
                               "la primera sonando", 60)["actual"]
        for _ in range(2):
            self.encolar_la_siguiente()
        cola = self.esperar(lambda e: len(e["cola"]) == 3, "tres en la cola")["cola"]
        self.assertEqual(cola[0], primera)
        return cola


class ArchivoQueYaNoEsta(Rockola):
    def setUp(self):
        self.hogar = arnes.Hogar()
        self.addCleanup(self.hogar.borrar)

    def arrancar(self, segundos):
        """The three songs, of these lengths, in the music folder, and the program on them."""
        musica = self.hogar.carpeta("Música del bar")
        self.archivos = {}
        for n, (titulo, s) in enumerate(zip(TITULOS, segundos)):
            self.archivos[titulo] = os.path.join(musica, f"{n + 1} {titulo}.mp3")
            arnes.ffmpeg("-f", "lavfi", "-i", f"sine=frequency={420 + 80 * n}:duration={s}",
                         "-c:a", "libmp3lame", "-b:a", "64k", "-metadata", f"title={titulo}",
                         "-metadata", "artist=Banco de Pruebas", self.archivos[titulo])
        self.hogar.ajustes_escribir({"fuente": "local", "carpetas": [musica], "volumen": 0.3,
                                     "portadaReposoSegundos": 0})
        self.programa = arnes.ProgramaInspeccionado(pantalla, self.hogar,
                                                    registro=os.path.join(self.hogar.raiz, "programa.log"))
        self.addCleanup(self.programa.cerrar)

    def test_la_cancion_borrada_se_dice_y_suena_la_siguiente(self):
        # The first ends soon after the other two are queued.
        self.arrancar((20, 90, 90))
        cola = self.tocar_la_primera_y_encolar_dos()
        self.assertEqual(cola, list(TITULOS))
        os.remove(self.archivos[TITULOS[1]])

        e = self.sonando(TITULOS[2], "la tercera, tras el aviso de la segunda", 90)
        self.assertEqual((e["cola"], e["error"]), (list(TITULOS), None))
        avisos = self.avisos()
        fallo = next((i for i, a in enumerate(avisos) if a.startswith(f"No se reprodujo «{TITULOS[1]}»")), None)
        self.assertIsNotNone(fallo, avisos)
        self.assertIn(ERROR_PISTA, avisos[fallo])
        # the third started after the guest was told, never before
        self.assertIn(f"Reproduciendo: {TITULOS[2]}", avisos[fallo + 1:], avisos)

    def test_tras_una_caida_la_cancion_que_no_esta_da_paso_a_la_siguiente(self):
        self.arrancar((90, 90, 90))
        self.tocar_la_primera_y_encolar_dos()
        self.esperar(lambda e: e["tiempo"] > 3, "la primera sonando")
        def guardada():
            r = self.hogar.sesion_en_disco().get("reproductor") or {}
            return len(r.get("cola", [])) == 3 and r.get("tiempo", 0) > 2
        arnes.esperar(guardada, 20, 0.1, "la sesión en el disco")
        # The window falls, and the song's file is gone when it comes back.
        os.remove(self.archivos[TITULOS[0]])
        self.programa.tumbar_ventana()

        e = self.sonando(TITULOS[1], "la segunda tras la caída", 120)
        self.assertEqual((e["cola"], e["error"]), (list(TITULOS), None))
        self.assertIsNotNone(e["primerAviso"])
        # the guest was told which song did not play (the window writes the page's console)
        self.assertIn(f"Fallo: {ERROR_PISTA}", self.programa.log())


class CancionDelServidor(Rockola, arnes.PruebaConCuenta):
    """On the bar's account; songs of 20 s, so that the first ends soon after the other two are
    queued."""
    CATALOGO = {"n": 4, "videos": 0, "segundos": 20}

    def setUp(self):
        super().setUp()
        self.vincular(volumen=0.3)

    def arrancar(self):
        self.programa = arnes.ProgramaInspeccionado(pantalla, self.hogar,
                                                    registro=os.path.join(self.hogar.raiz, "programa.log"))
        self.addCleanup(self.programa.cerrar)

    def test_la_que_el_servidor_ya_no_tiene_se_deja_sin_cobrarla(self):
        self.arrancar()
        cola = self.tocar_la_primera_y_encolar_dos()
        [primera] = self.falsa.cobros_por_ruta()
        # The provider no longer has the next song: the check of its start finds it gone.
        self.falsa.regla(ruta="/player/media", metodo="HEAD", estado=404, veces=1)

        e = self.sonando(cola[2], "la tercera, tras el aviso de la segunda", 90)
        self.assertEqual((e["cola"], e["error"]), (cola, None))
        avisos = self.avisos()
        fallo = next((i for i, a in enumerate(avisos) if a.startswith(f"No se reprodujo «{cola[1]}»")), None)
        self.assertIsNotNone(fallo, avisos)
        self.assertIn(RETIRADA.rstrip("."), avisos[fallo])
        self.assertIn(f"Reproduciendo: {cola[2]}", avisos[fallo + 1:], avisos)
        # charged: the first and the third, once each; nothing for the song that was gone
        cobros = self.falsa.cobros_por_ruta()
        self.assertEqual(sorted(len(v) for v in cobros.values()), [1, 1], cobros)
        self.assertIn(primera, cobros)
        self.assertEqual(self.falsa.cuenta()["creditos"], 98)

    def test_un_cobro_rechazado_no_se_salta_ni_se_repite(self):
        self.falsa.sembrar(cuentas=[{"usuario": "bar", "creditos": 1}])
        self.arrancar()
        cola = self.tocar_la_primera_y_encolar_dos()
        # The first took the last credit: the second's charge is refused when its turn comes.
        e = self.esperar(lambda e: e["actual"] == cola[1] and e["error"] and not e["preparando"],
                         "el cobro rechazado de la segunda", 60)
        # Long enough for a song left behind and the next one's start.
        time.sleep(20)
        e = self.estado()
        self.assertEqual((e["actual"], e["sonando"], e["cola"]), (cola[1], False, cola), e)
        self.assertIsNotNone(e["error"])
        cargas = [r for r in self.falsa.registro("/api/cantarel/credito") if r["metodo"] == "POST"]
        pedidas = [r["json"]["t"] for r in cargas]
        self.assertEqual(len(pedidas), 2, pedidas)
        self.assertEqual(len(set(pedidas)), 2, pedidas)
        self.assertEqual(self.falsa.cuenta()["creditos"], 0)


if __name__ == "__main__":
    unittest.main()
