"""The settings screen in the real program: skin, background and a music folder chosen
through the native folder chooser, kept across a restart."""
import json
import os
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()


def esperar_guardado(sesion, guardado):
    """Waits until the back end holds the change and the screen says it was saved."""
    arnes.esperar(lambda: guardado(sesion.invocar("ajustes_leer")["value"]), 15, 0.2, "el ajuste guardado")
    sesion.esperar_script(
        "const e = document.querySelector('#aj-estado-guardado');"
        "return e && e.dataset.estado === 'listo' && e.textContent.includes('Cambios guardados')",
        15, "«Cambios guardados»")


def captura(nombre):
    time.sleep(1.5)  # the web view paints a moment after the page changes
    pantalla.captura(nombre)


class CentroDeControl(unittest.TestCase):
    def setUp(self):
        self.hogar = arnes.Hogar()
        self.carpeta = self.hogar.carpeta("Musica", "Rock")

    def tearDown(self):
        self.hogar.borrar()

    def abrir(self):
        return arnes.abrir(pantalla, self.hogar)

    def elegir_carpeta(self, sesion):
        antes = set(pantalla.x("xdotool", "search", "--onlyvisible", "--name", ".", comprobar=False).split())
        sesion.clic(sesion.buscar("#aj-agregar-carpeta"))
        nuevas = arnes.esperar(lambda: set(pantalla.x("xdotool", "search", "--onlyvisible", "--name", ".",
                                                      comprobar=False).split()) - antes or None,
                               15, que="el selector de carpetas")
        selector = sorted(nuevas)[0]
        time.sleep(1)
        pantalla.x("xdotool", "windowactivate", "--sync", selector, comprobar=False)
        pantalla.x("xdotool", "key", "--clearmodifiers", "ctrl+l")
        time.sleep(0.3)
        pantalla.x("xdotool", "type", "--delay", "20", self.carpeta)
        time.sleep(0.3)
        pantalla.x("xdotool", "key", "Return")
        time.sleep(0.5)
        if selector in pantalla.x("xdotool", "search", "--onlyvisible", "--name", ".", comprobar=False).split():
            pantalla.x("xdotool", "key", "Return")  # the first Return may only enter the folder
        arnes.esperar(lambda: selector not in pantalla.x("xdotool", "search", "--onlyvisible", "--name", ".",
                                                         comprobar=False).split(), 10, que="el selector cerrado")

    def test_elecciones_se_guardan_y_sobreviven(self):
        sesion = self.abrir()
        try:
            ajustes = sesion.invocar("ajustes_leer")["value"]
            ajustes["fuente"] = "local"
            self.assertTrue(sesion.invocar("ajustes_guardar", {"ajustes": ajustes})["ok"])
            sesion.ejecutar("location.reload()")
            sesion.esperar_script("return !!document.querySelector('#pantalla-cantarel')", 20, "la rockola")
            arnes.ventana_x(pantalla)
            arnes.centro_abrir(sesion)
            captura("centro-general.png")

            sesion.clic(sesion.buscar("#aj-nav-skins"))
            sesion.clic(sesion.buscar("#aj-skin-brindex"))
            esperar_guardado(sesion, lambda a: a["skin"] != ajustes["skin"])
            self.assertEqual(sesion.ejecutar(
                "return document.querySelector('#aj-skin-brindex').getAttribute('aria-pressed')"), "true")
            captura("centro-skins.png")

            sesion.clic(sesion.buscar("#aj-nav-apariencia"))
            sesion.clic(sesion.buscar("#aj-fondo-morado"))
            esperar_guardado(sesion, lambda a: "morado" in a["fondo"])

            sesion.clic(sesion.buscar("#aj-nav-biblioteca"))
            self.elegir_carpeta(sesion)
            esperar_guardado(sesion, lambda a: a["carpetas"] == [self.carpeta])
            captura("centro-biblioteca.png")
        finally:
            sesion.cerrar()

        ruta = os.path.join(self.hogar.config, arnes.CARPETA_PROGRAMA, "ajustes.json")
        self.assertEqual(os.stat(ruta).st_mode & 0o777, 0o600)
        with open(ruta) as f:
            guardado = json.load(f)
        self.assertEqual(guardado["carpetas"], [self.carpeta])

        sesion = self.abrir()
        try:
            leido = sesion.invocar("ajustes_leer")["value"]
            self.assertEqual(leido["carpetas"], [self.carpeta])
            self.assertEqual(leido["skin"], guardado["skin"])
            self.assertEqual(leido["fondo"], guardado["fondo"])
            self.assertIn("morado", leido["fondo"])
            self.assertEqual(sesion.ejecutar("return document.querySelector('#pantalla-cantarel').dataset.skin"),
                             leido["skin"])
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
