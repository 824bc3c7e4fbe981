"""A server song comes back where it was. On the bar's account, a paid song of 240 s from the
account server, through the window's relay, plays past 20 s; then the window crashes, or the
page is lost. The same song plays on near where it was, charged once, and after the crash the
strip says that the music went on where it was.

The relay is slow on purpose, as on a loaded machine: the server sends every song in trickles
(so the relay's cache never holds it whole and each start asks the server again), and its first
answer after the fall begins only 25 s later. The page's first start of the song is loaded again
before its source lets it anywhere; the position must survive that.

The program runs as a desktop starts it, with WebKit's inspector server on, and WebDriver
sessions attach to it: a session ends with the process it drove."""
import unittest

import arnes

# 16 KB a second: four times as fast as the song plays.
GOTEO = {"bytes": 16384, "intervalo_ms": 1000}


class CancionDelServidorRetomada(arnes.PruebaTrasCaida):
    CATALOGO = {"n": 4, "videos": 0, "segundos": 240}
    pantalla = arnes.pantalla_compartida()

    def setUp(self):
        super().setUp()
        self.falsa.regla(ruta="/player/media", metodo="GET", goteo=GOTEO, veces=0)

    def sonando_pasados_20_s(self):
        """A guest plays the chosen song; answers its title and the session saved past 20 s."""
        e = self.tocar_la_primera()
        self.esperar(lambda e: e["tiempo"] > 20, "la canción a los 20 s")
        guardada = self.esperar_disco(lambda d: (d.get("reproductor") or {}).get("tiempo", 0) > 20,
                                      "la sesión en el disco pasados 20 s")["reproductor"]
        return e["actual"], guardada

    def lenta_desde_ahora(self):
        """The next answer of a song begins 25 s late; every answer trickles."""
        self.falsa.control("DELETE", "/reglas")
        self.falsa.regla(ruta="/player/media", metodo="GET", retraso_ms=25000, goteo=GOTEO, veces=1)
        self.falsa.regla(ruta="/player/media", metodo="GET", goteo=GOTEO, veces=0)

    def de_vuelta_donde_iba(self, titulo, guardada, que):
        e = self.esperar(lambda e: e["actual"] and e["sonando"] and not e["preparando"] and e["tiempo"] > 0.5,
                         que, 120)
        self.assertEqual((e["actual"], e["error"]), (titulo, None), e)
        self.assertGreaterEqual(e["tiempo"], guardada["tiempo"] - 2, e)
        # not charged again: one request id for the song, and the balance says so
        [ruta] = self.falsa.cobros_por_ruta()
        self.assertEqual(self.falsa.cobros_por_ruta(), {ruta: {guardada["solicitud"]}})
        self.assertEqual(self.falsa.cuenta()["creditos"], 99)
        return e

    def test_tras_una_caida_sigue_donde_iba_y_lo_dice(self):
        titulo, guardada = self.sonando_pasados_20_s()
        self.lenta_desde_ahora()
        self.programa.tumbar_ventana()
        e = self.de_vuelta_donde_iba(titulo, guardada, "la canción de vuelta tras la caída")
        self.assertIn(arnes.SIGUIO_DONDE_IBA, e["primerAviso"] or "", e)

    def test_tras_perder_la_pagina_sigue_donde_iba(self):
        titulo, guardada = self.sonando_pasados_20_s()
        self.lenta_desde_ahora()
        self.programa.matar_paginas()
        e = self.de_vuelta_donde_iba(titulo, guardada, "la canción de vuelta tras perder la página")
        # one loss where the music went on is not told
        self.assertIsNone(e["recuperacion"], e)


if __name__ == "__main__":
    unittest.main()
