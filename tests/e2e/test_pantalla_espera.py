"""While the page is away, the window says so. With a song playing in the real jukebox the page's
web process is killed twice in a row (kill -9), so the second reload waits 5 s. All that time
the window shows a plain screen of its own over the view, not the last frame of the page that
is gone: its ground fills the window, and OCR of an X screenshot reads that the jukebox comes
back and in how long. The coin acceptor's key pressed on the real keyboard meanwhile is kept by
the window and shows on that screen at once. When the page that comes back has loaded the screen
goes, the window shows the page again, and the real keys reach it. At 1280 x 820 and
1920 x 1080; the screenshots stay in the artifacts folder.

The program runs as a desktop starts it, with WebKit's inspector server on, and WebDriver
sessions attach to it: a session ends with the web process it drove."""
import atexit
import os
import re
import unittest

import arnes
from arnes import DERECHA, ENTER

# Room for a 1920 x 1080 window with its frame.
pantalla = arnes.Pantalla("1960x1200x24")
atexit.register(pantalla.cerrar)

ESTADO = arnes.guion_rockola()
# The waiting screen's ground (src/shell/pantalla_espera_gtk.cpp).
FONDO = "#202020"
MUESTRA = "rukcantarel: la ventana main muestra su pantalla de espera"
QUITA = "rukcantarel: la ventana main quita su pantalla de espera"


class PantallaDeEspera(unittest.TestCase):
    def setUp(self):
        self.falsa = arnes.CuentaFalsa()
        self.addCleanup(self.falsa.cerrar)
        self.falsa.sembrar(catalogo={"n": 4, "videos": 0, "segundos": 90})

    def arrancar(self, hogar):
        hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, volumen=0.3, teclado={"asignaciones": {"monedero1": "KeyC"}}))
        return arnes.ProgramaInspeccionado(pantalla, hogar, registro=os.path.join(hogar.raiz, "programa.log"))

    def esperar(self, programa, condicion, que, limite=60):
        return arnes.esperar_estado(lambda: programa.leer(ESTADO), condicion, limite, 0.1, que)

    def sonando(self, programa, que):
        return self.esperar(programa, lambda e: e["pie"] and not e["pausado"] and e["tiempo"] > 1, que)

    def test_la_ventana_dice_que_la_rockola_vuelve_y_cuando(self):
        for ancho, alto in ((1280, 820), (1920, 1080)):
            # A program of its own for each size, so both see a first and a second loss.
            with self.subTest(tamano=f"{ancho}x{alto}"), arnes.Hogar() as hogar, self.arrancar(hogar) as programa:
                self.ronda(programa, ancho, alto)

    def ronda(self, programa, ancho, alto):
        tamano = f"{ancho}x{alto}"
        self.esperar(programa, lambda e: e["elegida"] is not None, "la rockola", 90)
        arnes.ventana_tamano(pantalla, programa.sesion(), ancho, alto)
        # A guest plays the chosen song with keys, through its confirmation.
        programa.sesion().pulsar(ENTER)
        self.esperar(programa, lambda e: e["dialogo"] == "Reproducir canción", "la confirmación")
        programa.sesion().pulsar(DERECHA)
        self.esperar(programa, lambda e: (e["foco"] or "").startswith("Sí, "), "el foco en «Sí, reproducir»")
        programa.sesion().pulsar(ENTER)
        self.sonando(programa, "la canción sonando")
        antes = arnes.ventana_captura(pantalla, f"espera-{tamano}-antes.png")
        self.assertLess(arnes.fraccion_color(antes, FONDO), 0.05)

        # The first loss reloads at once: the screen shows for that load and goes (the log, below).
        programa.matar_paginas()
        self.sonando(programa, "la página de vuelta, sonando")

        # The second one soon after waits 5 s with no page at all.
        saldo = self.esperar(programa, lambda e: e["saldo"], "el saldo")["saldo"]
        programa.matar_paginas()
        arnes.esperar(lambda: "se vuelve a cargar en 5 s" in programa.log(), 5, 0.05, "la pérdida en el registro")
        durante = arnes.ventana_captura(pantalla, f"espera-{tamano}-durante.png", pausa=0.3)
        self.assertGreater(arnes.fraccion_color(durante, FONDO), 0.6)
        pantalla.x("xdotool", "key", "c")
        arnes.esperar(lambda: "señal del monedero 1 guardada" in programa.log(), 3, 0.05, "la moneda guardada")
        moneda = arnes.ventana_captura(pantalla, f"espera-{tamano}-moneda.png", pausa=0.2)
        # Still waiting when the second screenshot was taken: the page has not come back yet.
        self.assertEqual((programa.log().count(MUESTRA), programa.log().count(QUITA)), (2, 1))

        texto = arnes.texto_ocr(durante)
        self.assertIn("La rockola se está recuperando", texto)
        self.assertRegex(texto, r"Vuelve en [1-5] ?s\b")  # OCR may join the number and its unit
        self.assertNotIn("Moneda", texto)
        texto = arnes.texto_ocr(moneda)
        self.assertIn("Moneda guardada: se contará en cuanto la rockola esté lista.", texto)

        # Back: the screen goes once the page has loaded, the page shows, counts the coin as the
        # screen said, and reads the real keys. (The song that lost the page twice stays behind.)
        arnes.esperar(lambda: programa.log().count(QUITA) == 2, 30, 0.1, "la pantalla de espera quitada otra vez")
        credito = f"{int(saldo.split()[0]) + 4} créditos"
        vuelta = self.esperar(programa, lambda e: e["saldo"] == credito, "la moneda contada en la página de vuelta")
        despues = arnes.ventana_captura(pantalla, f"espera-{tamano}-despues.png")
        self.assertLess(arnes.fraccion_color(despues, FONDO), 0.05)
        pantalla.x("xdotool", "key", "Down")
        self.esperar(programa, lambda e: e["seleccion"] != vuelta["seleccion"], "la flecha en la rockola", 10)
        self.assertEqual(re.findall(r"se vuelve a cargar en (\d+) s", programa.log()), ["0", "5"])


if __name__ == "__main__":
    unittest.main()
