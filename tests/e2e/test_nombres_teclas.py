"""The window names each key as its page does. The window decides on a coin acceptor's key
before the page sees it (src/app/monedas_teclas.cpp), by its own name of the key
(src/shell/teclas_ventana.cpp) and the page's name of the key given to the acceptor
(web/src/teclado/teclas.ts), so a name that differs makes a key a coin for one and not the
other. Every physical key of the window's table (kCodigos, by kernel evdev code), pressed on
the X keyboard of the test's display, reaches the real web view with the same
KeyboardEvent.code; and a key held with modifiers, given to a coin acceptor as the page writes
it, is taken by the window as that acceptor's."""
import os
import re
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

FUENTE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "shell", "teclas_ventana.cpp")

# X key codes are the kernel's evdev codes plus 8.
DESPLAZAMIENTO_X = 8

# Keys never pressed here: PrintScreen (evdev 99), which the window manager of the tests
# (openbox) takes for itself, so no window gets it. Keys with no keysym in the display's map
# (IntlRo, IntlYen, F19 and F24 on its "us" map) are pressed all the same: the web view names a
# key by its code, not by its symbol.
NO_SE_PULSAN = {99}

# Lock keys are pressed twice, so the keyboard is left as it was for the next keys.
CERROJOS = {"CapsLock", "NumLock", "ScrollLock"}

# Keys held with modifiers (xdotool's names): C alone and with Ctrl, Alt and Shift, and with
# Super, which the web view does not count as Meta (only a Meta modifier of its own). C, as the
# window manager keeps Alt with Tab, F4, Escape or Space and Ctrl+Alt with an arrow or Tab.
COMBINACIONES = [("ctrl", "alt", "shift", "c"), ("ctrl", "shift", "c"), ("alt", "c"), ("super", "c"), ("c",)]


def nombres_de_tabla(fuente):
    """{evdev: name} of the table kCodigos in the C++ text `fuente`. A table this reader finds
    empty, or with an entry it cannot read, fails: the test would pass with nothing checked."""
    tabla = re.search(r"kCodigos\[\] = \{(.*?)\};", fuente, re.S)
    if not tabla:
        raise AssertionError(f"falta kCodigos en {FUENTE}")
    entradas = re.findall(r"\{[^{}]*\}", tabla.group(1))
    nombres = {int(n): nombre for n, nombre in re.findall(r'\{\s*(\d+)\s*,\s*"(\w+)"\s*\}', tabla.group(1))}
    if not nombres:
        raise AssertionError(f"kCodigos de {FUENTE} no tiene entradas que leer")
    if len(nombres) != len(entradas):
        raise AssertionError(f"kCodigos de {FUENTE}: se leyeron {len(nombres)} de {len(entradas)} entradas")
    return nombres


def nombres_de_la_ventana():
    """{evdev: name} of kCodigos."""
    with open(FUENTE, encoding="utf-8") as f:
        return nombres_de_tabla(f.read())


class LecturaDeLaTabla(unittest.TestCase):
    """The reader of kCodigos: it takes every entry, and a table it reads as empty fails."""

    def test_lee_cada_entrada_y_no_pasa_sin_ninguna(self):
        self.assertEqual(nombres_de_tabla('kCodigos[] = {\n    {1, "Escape"},  { 2 , "Digit1" },\n};'),
                         {1: "Escape", 2: "Digit1"})
        for fuente in ("kCodigos[] = {};", "kCodigos[] = {\n  // none yet\n};",
                       'kCodigos[] = {{1, "Escape"}, {kDos, "Digit1"}};'):
            with self.subTest(fuente=fuente), self.assertRaises(AssertionError):
                nombres_de_tabla(fuente)


class NombresDeLasTeclas(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.hogar = cls.enterClassContext(arnes.Hogar())
        cls.sesion = cls.enterClassContext(arnes.abrir_modulo(pantalla, cls.hogar, arnes.PROGRAMA_PAGINAS))
        cls.sesion.ir("/pruebas-e2e/teclas.html")
        cls.sesion.esperar_script("return !!(window.__teclas && window.__rk)", 20, "la página de las teclas")
        # The X keyboard goes to the focused window: the program's.
        pantalla.x("xdotool", "windowactivate", "--sync", arnes.ventana_x(pantalla), comprobar=False)

    def pulsar(self, tecla, veces=1):
        """Presses `tecla` (xdotool's name, or an X key code: it takes a number of two digits or
        more as one) `veces` times and answers the keys the page read, once it has read as many
        as were pressed (modifiers included) or after a second."""
        pantalla.x("xdotool", "key", *([tecla] * veces))
        esperadas = veces * len(tecla.split("+"))
        leidas = []

        def todas():
            leidas.extend(self.sesion.ejecutar("return window.__teclas.tomar()"))
            return len(leidas) >= esperadas
        try:
            arnes.esperar(todas, 1.0, 0.02)
        except AssertionError:
            pass
        return leidas

    def monedero_asignar(self, combinacion):
        ajustes = self.sesion.invocar("ajustes_leer")["value"]
        ajustes["teclado"]["asignaciones"] = {"monedero1": combinacion}
        self.assertTrue(self.sesion.invocar("ajustes_guardar", {"ajustes": ajustes})["ok"])

    def test_cada_tecla_de_la_ventana_se_llama_igual_en_la_pagina(self):
        diferencias = []
        for evdev, nombre in sorted(nombres_de_la_ventana().items()):
            if evdev in NO_SE_PULSAN:
                continue
            # Escape's X code, 9, would be read as the digit's keysym.
            tecla = "Escape" if evdev == 1 else str(evdev + DESPLAZAMIENTO_X)
            leidas = self.pulsar(tecla, 2 if nombre in CERROJOS else 1)
            if not leidas:
                diferencias.append(f"evdev {evdev}: la ventana dice {nombre}, la página no recibió la tecla")
            elif leidas[0]["code"] != nombre:
                diferencias.append(f"evdev {evdev}: la ventana dice {nombre}, la página {leidas[0]['code']}")
        self.assertEqual(diferencias, [], "\n" + "\n".join(diferencias))

    def test_la_ventana_toma_la_tecla_del_monedero_con_sus_modificadores(self):
        self.addCleanup(self.monedero_asignar, None)
        diferencias = []
        for partes in COMBINACIONES:
            tecla = "+".join(partes)
            self.monedero_asignar(None)
            leidas = self.pulsar(tecla)
            self.assertTrue(leidas, f"{tecla}: la página no recibió la tecla")
            # The modifiers come first, each a key of its own.
            escrita = leidas[-1]["combinacion"]
            # Given to the coin acceptor as the page writes it, the window keeps it from the page.
            self.monedero_asignar(escrita)
            if any(t["combinacion"] == escrita for t in self.pulsar(tecla)):
                diferencias.append(f"{tecla}: la página la escribe {escrita}; dada así al monedero, la ventana no"
                                   " la reconoce")
        self.assertEqual(diferencias, [], "\n" + "\n".join(diferencias))
