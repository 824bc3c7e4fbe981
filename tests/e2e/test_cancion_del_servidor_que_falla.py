"""On the bar's account, a song the server no longer has is left behind like a missing file, and
nothing is charged for it; when no song after the first is left, the jukebox is idle and a
guest's request from a phone plays at once. A failure that would stop any song (here a refused
charge: the account has no credits left) keeps the song and its queue where they are: nothing is
skipped, and no song is charged again by itself.

The program runs as a desktop starts it, with WebKit's inspector server on, and WebDriver
sessions attach to it: a session ends with the process it drove."""
import atexit
import os
import time
import unittest

import arnes
from rockola_que_falla import RETIRADA, Rockola

# Room for a 1920 x 1080 window with its frame.
pantalla = arnes.Pantalla("1960x1200x24")
atexit.register(pantalla.cerrar)


class CancionDelServidor(Rockola, arnes.PruebaConCuenta):
    """On the bar's account; songs of 20 s, so that the first ends soon after the other two are
    queued."""
    pantalla = pantalla
    CATALOGO = {"n": 4, "videos": 0, "segundos": 20}

    def setUp(self):
        super().setUp()
        self.vincular(volumen=0.3)

    def arrancar(self):
        self.programa = arnes.ProgramaInspeccionado(self.pantalla, self.hogar,
                                                    registro=os.path.join(self.hogar.raiz, "programa.log"))
        self.addCleanup(self.programa.cerrar)

    def test_la_que_el_servidor_ya_no_tiene_se_deja_sin_cobrarla(self):
        self.arrancar()
        cola = self.tocar_la_primera_y_encolar(2)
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

    def test_sin_ninguna_de_las_que_siguen_queda_ociosa_y_el_pedido_suena(self):
        self.arrancar()
        cola = self.tocar_la_primera_y_encolar(2)
        [primera] = self.falsa.cobros_por_ruta()
        # The provider no longer has either of the songs after the first.
        self.falsa.regla(ruta="/player/media", metodo="HEAD", estado=404, veces=2)

        self.dichas_una_tras_otra(cola[1:], RETIRADA)
        self.esperar(lambda e: e["dejada"] and e["actual"] == cola[2], "la rockola ociosa tras la última", 30)
        self.revisar_el_pie("retirada", RETIRADA)
        # A guest asks for a song from a phone: the idle jukebox plays it at the next poll.
        pedido = self.falsa.control("POST", "/pedidos", {"indice": 4, "sin_cobro": False})
        e = self.esperar(lambda e: e["pedido"] == pedido["id"] and e["sonando"] and not e["preparando"]
                         and e["tiempo"] > 0.5, "el pedido sonando", 60)
        self.assertIsNone(e["error"])
        # charged: the first and the request, once each; nothing for the songs that were gone
        cobros = self.falsa.cobros_por_ruta()
        self.assertEqual(sorted(len(v) for v in cobros.values()), [1, 1], cobros)
        self.assertEqual(set(cobros), {primera, pedido["ruta"]})
        self.assertEqual(self.falsa.cuenta()["creditos"], 98)

    def test_un_cobro_rechazado_no_se_salta_ni_se_repite(self):
        self.falsa.sembrar(cuentas=[{"usuario": "bar", "creditos": 1}])
        self.arrancar()
        cola = self.tocar_la_primera_y_encolar(2)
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
