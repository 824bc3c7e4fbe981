"""A held coin key is one coin. The coin acceptor's key is held down on the real X keyboard
with the X server's auto-repeat on (660 ms before the first repeat, 25 a second, as a desktop
sets it), as a guest leaning on the key or a stuck acceptor line would hold it: with the page
alive, from a moment after its web process is killed until after the page came back, and while
the focus goes to another window and comes back. Each hold is one request at the fake account
server and one coin on the balance; a key released in the other window and pressed again is a
second coin. No event of the held key reaches the page, which would take a repeat it never saw
pressed for a new key and hand it back."""
import contextlib
import os
import subprocess
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

GUARDADA = "señal del monedero 1 guardada hasta que la rockola la cuente"
DEVUELTA = "la página devolvió una tecla del monedero"


def otra_ventana(prueba, titulo="Otra ventana"):
    """Another program's window on the display (closed when the test ends): its X id."""
    proceso = subprocess.Popen(["xmessage", "-title", titulo, titulo], env={**os.environ, "DISPLAY": pantalla.display},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    prueba.addCleanup(arnes.terminar, proceso)
    return arnes.ventana_x(pantalla, titulo)


@contextlib.contextmanager
def sostenida(tecla):
    """The key held down on the X keyboard while the block runs."""
    pantalla.x("xdotool", "keydown", tecla)
    try:
        yield
    finally:
        pantalla.x("xdotool", "keyup", tecla)


class ConMonedero(arnes.PruebaMonedero):
    """Coin acceptor 1 on the key `tecla`, the acceptor's interval of 250 ms."""

    pantalla = pantalla
    tecla = "KeyC"

    def setUp(self):
        super().setUp()
        pantalla.x("xset", "r", "on")
        pantalla.x("xset", "r", "rate", "660", "25")
        self.vincular(teclado={"asignaciones": {"monedero1": self.tecla}, "intervaloMonedero": 250})
        self.arrancar()
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", limite=90)

    def contadas(self, n):
        """Exactly n coins, once each: at the server, on the balance and in the program's log; a
        moment later still n, and no key of the acceptor ever reached the page."""
        saldo = f"{100 + 4 * n} créditos"
        self.esperar(lambda e: e["saldo"] == saldo, saldo)
        time.sleep(2)
        entradas = self.entradas()
        self.assertEqual(len(entradas), n, entradas)
        self.assertEqual(len({e["solicitud"] for e in entradas}), n, entradas)
        self.assertEqual(self.falsa.cuenta()["creditos"], 100 + 4 * n)
        self.assertEqual(self.esperar(lambda e: e is not None, "la rockola")["saldo"], saldo)
        log = self.programa.log()
        self.assertEqual(log.count(GUARDADA), n, log)
        self.assertNotIn(DEVUELTA, log)


class MonederoSostenido(ConMonedero):
    def test_sostenida_con_la_pagina_viva_es_una_moneda(self):
        with sostenida("c"):
            time.sleep(5)
        self.contadas(1)

    def test_sostenida_mientras_la_pagina_se_pierde_y_vuelve_es_una_moneda(self):
        self.programa.matar_paginas(esperar_idas=False)
        time.sleep(0.4)
        with sostenida("c"):
            # The first loss loads the page again at once: it counts the coin it finds kept.
            self.esperar(lambda e: e["saldo"] == "104 créditos", "la página de vuelta con la moneda")
            time.sleep(3)
        self.contadas(1)

    def test_sostenida_mientras_el_foco_va_y_vuelve_es_una_moneda(self):
        rockola = arnes.ventana_x(pantalla)
        otra = otra_ventana(self)
        pantalla.x("xdotool", "windowactivate", "--sync", rockola)
        with sostenida("c"):
            time.sleep(1.5)
            pantalla.x("xdotool", "windowactivate", "--sync", otra)
            time.sleep(1)
            pantalla.x("xdotool", "windowactivate", "--sync", rockola)
            time.sleep(2)
        self.contadas(1)
        # Released while the other window has the focus: the next press is a coin of its own.
        for paso in (("keydown", "c"), ("windowactivate", "--sync", otra), ("keyup", "c"),
                     ("windowactivate", "--sync", rockola), ("key", "c")):
            pantalla.x("xdotool", *paso)
            time.sleep(0.3)
        self.contadas(3)


class MonederoEnUnaTeclaSinNombre(ConMonedero):
    """The acceptor on a key the window names no code for and the web view does (the volume key):
    the page takes it, hands its press back, and the window counts it as the press it let
    through, once however long it is held."""

    tecla = "AudioVolumeUp"

    def test_cada_pulsacion_es_una_moneda_y_sostenida_una_sola(self):
        pantalla.x("xdotool", "key", "XF86AudioRaiseVolume")
        self.contadas(1)
        with sostenida("XF86AudioRaiseVolume"):
            time.sleep(3)
        self.contadas(2)


if __name__ == "__main__":
    unittest.main()
