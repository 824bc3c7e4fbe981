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
import os
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

ESTADO = arnes.guion_rockola("""if (!r || !m) return null;
            return {cola: e.cola.map((p) => p.titulo), actual: e.actual && e.actual.titulo,
                    sonando: e.sonando && !m.paused, preparando: e.preparando, error: e.error,
                    primerAviso: texto('.kv-aviso-archivos-apartados'),
                    recuperacion: texto('.kv-aviso-recuperacion')};""")

# 16 KB a second: four times as fast as the song plays.
GOTEO = {"bytes": 16384, "intervalo_ms": 1000}
SIGUIO = "y también la cola de canciones: la música siguió donde iba."


class CancionDelServidorRetomada(arnes.TeclasDelCliente, arnes.PruebaConCuenta):
    CATALOGO = {"n": 4, "videos": 0, "segundos": 240}

    def setUp(self):
        super().setUp()
        self.vincular(volumen=0.3)
        self.falsa.regla(ruta="/player/media", metodo="GET", goteo=GOTEO, veces=0)
        self.programa = arnes.ProgramaInspeccionado(pantalla, self.hogar,
                                                    registro=os.path.join(self.hogar.raiz, "programa.log"))
        self.addCleanup(self.programa.cerrar)

    def estado(self):
        return self.programa.leer(ESTADO)

    def esperar(self, condicion, que, limite=60):
        return arnes.esperar_estado(self.estado, condicion, limite, 0.1, que)

    def guardada(self, desde):
        """The player's session once sesion.json holds it past `desde` seconds."""
        def leer():
            r = self.hogar.sesion_en_disco().get("reproductor") or {}
            return r.get("tiempo", 0) > desde and r
        return arnes.esperar(leer, 30, 0.1, f"la sesión en el disco pasados {desde} s")

    def sonando_pasados_20_s(self):
        """A guest plays the chosen song; answers its title and the session saved past 20 s."""
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", 90)
        self.tocar_la_elegida()
        e = self.esperar(lambda e: e["dialogo"] is None and e["sonando"] and not e["preparando"], "la canción sonando")
        self.esperar(lambda e: e["tiempo"] > 20, "la canción a los 20 s")
        return e["actual"], self.guardada(20)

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
        self.assertIn(SIGUIO, e["primerAviso"] or "", e)

    def test_tras_perder_la_pagina_sigue_donde_iba(self):
        titulo, guardada = self.sonando_pasados_20_s()
        self.lenta_desde_ahora()
        self.programa.matar_paginas()
        e = self.de_vuelta_donde_iba(titulo, guardada, "la canción de vuelta tras perder la página")
        # one loss where the music went on is not told
        self.assertIsNone(e["recuperacion"], e)


if __name__ == "__main__":
    unittest.main()
