"""While the page is away, the window says so. With a song playing in the real jukebox the page's
web process is killed twice in a row (kill -9), so the second reload waits 5 s. All that time
the window shows a plain screen of its own over the view, not the last frame of the page that
is gone: its ground fills the window, and OCR of an X screenshot reads that the jukebox comes
back and in how long. The coin acceptor's key pressed on the real keyboard meanwhile is kept by
the window and shows on that screen at once. When the page that comes back has loaded the screen
goes, the window shows the page again, and the real keys reach it. At 1280 x 820 and
1920 x 1080; the screenshots stay in the artifacts folder.

And while the whole window comes back after a crash of its process (a SIGSEGV to it, which the
program's parent starts again), the guest never meets the bare desktop or a blank window for
more than a moment: the window that comes back shows the waiting screen from its first frame
(screenshots taken as soon as it is mapped), and one that falls while its screen counts down
is followed at once by one that counts down the rest of that wait.

The program runs as a desktop starts it, with WebKit's inspector server on, and WebDriver
sessions attach to it: a session ends with the web process it drove."""
import atexit
import os
import re
import time
import unittest

import arnes
from arnes import DERECHA, ENTER

# Room for a 1920 x 1080 window with its frame.
pantalla = arnes.Pantalla("1960x1200x24")
atexit.register(pantalla.cerrar)

ESTADO = arnes.guion_rockola()
# The waiting screen's ground (src/shell/pantalla_espera_gtk.cpp).
FONDO = "#202020"
# A window with nothing drawn in it yet: the toolkit's light ground (#f6f5f4) or the view's white.
BLANCO = "#ffffff"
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


    def ventana_de_otro(self, caido, limite, que):
        """The X id of the program's visible window of a process other than `caido` (X may give
        the window that comes back the fallen one's id), and the seconds it took to appear."""
        inicio = time.monotonic()

        def buscar():
            ids = pantalla.x("xdotool", "search", "--onlyvisible", "--name", "^RukCantarel$", comprobar=False).split()
            for i in ids:
                if pantalla.x("xdotool", "getwindowpid", i, comprobar=False).strip() not in ("", str(caido)):
                    return i
            return None
        wid = arnes.esperar(buscar, limite, 0.02, que)
        return wid, time.monotonic() - inicio

    def captura(self, wid, nombre):
        ruta = os.path.join(arnes.ARTEFACTOS, nombre)
        os.makedirs(arnes.ARTEFACTOS, exist_ok=True)
        pantalla.x("import", "-window", wid, ruta)
        return ruta

    def test_la_ventana_que_vuelve_tras_una_caida_dice_que_vuelve_aunque_caiga_otra_vez(self):
        with arnes.Hogar() as hogar, self.arrancar(hogar) as programa:
            self.esperar(programa, lambda e: e["elegida"] is not None, "la rockola", 90)

            # A first crash comes back at once; the window shows the waiting screen from its first
            # frame until its page has loaded, never a blank view.
            caido = programa.tumbar_ventana()
            self.assertRegex(programa.log(), r"\(.*; 1 vez en 10 min\); se vuelve a abrir en 0 s")
            quitadas = programa.log().count(QUITA)
            wid, tardo = self.ventana_de_otro(caido, 30, "la ventana de vuelta")
            vistas = []
            while programa.log().count(QUITA) == quitadas and len(vistas) < 30:
                ruta = self.captura(wid, f"caida-{len(vistas):02d}.png")
                vistas.append((ruta, arnes.fraccion_color(ruta, FONDO), arnes.fraccion_color(ruta, BLANCO, "8%")))
            resumen = [(os.path.basename(r), round(f, 2), round(b, 2)) for r, f, b in vistas]
            self.assertTrue(vistas, f"la página cargó antes de la primera captura ({tardo:.1f} s tras la caída)")
            self.assertGreater(vistas[0][1], 0.6, f"el primer cuadro no es la pantalla de espera: {resumen}")
            self.assertTrue(all(b < 0.3 for _, _, b in vistas), f"una ventana en blanco: {resumen}")
            texto = arnes.texto_ocr(vistas[0][0])
            self.assertIn("La rockola se está recuperando", texto)
            self.assertIn("Cargando", texto)
            self.esperar(programa, lambda e: e["elegida"] is not None, "la rockola de vuelta", 90)

            # Crashes whose waits are over wait longer each time (5 s, 10 s, 20 s), in view.
            for n, espera in ((2, 5), (3, 10), (4, 20)):
                caido = programa.tumbar_ventana()
                fin_espera = time.monotonic() + espera
                self.assertIn(f"{n} veces en 10 min); se vuelve a abrir en {espera} s", programa.log())
                if n < 4:
                    self.esperar(programa, lambda e: e["elegida"] is not None, f"la rockola tras la caída {n}", 90)

            # The window counting down its 20 s falls: the next one comes at once and counts down
            # what was left, not a longer wait and not the bare desktop.
            wid, _ = self.ventana_de_otro(caido, 30, "la ventana que cuenta sus 20 s")
            contando = self.captura(wid, "caida-espera.png")
            caido = programa.tumbar_ventana()
            falta = fin_espera - time.monotonic()
            try:
                wid, tardo = self.ventana_de_otro(caido, falta, "la ventana tras la caída durante la espera")
            except AssertionError:
                pantalla.captura("caida-en-la-espera-sin-ventana.png")
                self.fail(f"ninguna ventana en los {falta:.0f} s que le faltaban a la espera, sólo el escritorio; "
                          f"el registro: {programa.log()[-600:]}")
            ruta = self.captura(wid, "caida-en-la-espera.png")
            visto = re.search(r"5 veces en 10 min\); cayó mientras su ventana esperaba: se vuelve a abrir en 0 s, con "
                              r"los (\d+) s que le faltaban a su espera", programa.log())
            self.assertIsNotNone(visto, programa.log()[-1500:])
            falta = int(visto.group(1))
            self.assertGreater(arnes.fraccion_color(ruta, FONDO), 0.6, f"sin la pantalla de espera ({tardo:.1f} s)")
            quedan = re.search(r"Vuelve en (\d+) ?s\b", arnes.texto_ocr(ruta))
            self.assertIsNotNone(quedan, f"la ventana no dice cuándo vuelve ({tardo:.1f} s tras la caída)")
            self.assertLessEqual(int(quedan.group(1)), falta)
            self.assertRegex(arnes.texto_ocr(contando), r"Vuelve en [0-9]+ ?s\b")
            self.esperar(programa, lambda e: e["elegida"] is not None, "la rockola al terminar la espera", 90)


if __name__ == "__main__":
    unittest.main()
