"""The settings screen in the real program: skin, background and a music folder chosen
through the native folder chooser, kept across a restart; skins chosen with the keys alone,
the focus staying on the chosen card."""
import json
import os
import time
import unittest

import arnes
from arnes import ABAJO, DERECHA, ENTER, IZQUIERDA, TAB

pantalla = arnes.pantalla_compartida()

# The focused control's id, and the skin cards as the tests read them.
FOCO_Y_SKINS = """
const a = document.activeElement;
return {foco: a && a !== document.body ? a.id || a.tagName : null,
        elegido: (document.querySelector('.skin-opcion[aria-pressed=true]') || {}).id || null,
        ocupado: !!document.querySelector('.skin-opcion[aria-disabled=true]'),
        guardado: (document.querySelector('#aj-estado-guardado') || {dataset: {}}).dataset.estado};
"""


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

    def centro_con_teclas(self):
        """The jukebox, then M: the settings with the focus on their menu."""
        sesion = arnes.abrir(pantalla, self.hogar, "#pantalla-cantarel", 30, "la rockola")
        try:
            arnes.ventana_x(pantalla)
            sesion.pulsar("m")
            sesion.esperar_script("return document.activeElement.id === 'aj-nav-actualizaciones'", 30,
                                  "el Centro de control con el foco en su menú")
        except BaseException:
            sesion.cerrar()
            raise
        return sesion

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

    def test_con_teclas_el_skin_se_guarda_y_el_foco_sigue_en_su_tarjeta(self):
        """Enter on a skin card saves it and the focus stays on the card: the arrows go on to the
        next card and Enter chooses that one. (The card was disabled while it saved, and the
        focus fell to the page's body, where the arrows reached nothing.)"""
        self.hogar.ajustes_escribir({"fuente": "local", "portadaReposoSegundos": 0})
        sesion = self.centro_con_teclas()
        try:
            leer = lambda: sesion.ejecutar(FOCO_Y_SKINS)
            arnes.pulsar_hasta(sesion, ABAJO, leer, lambda v: v["foco"] == "aj-nav-skins", "el menú en «Skins»")
            sesion.pulsar(ENTER)
            sesion.esperar_script("return !!document.querySelector('#aj-skin-sotaval')", 10, "la sección de skins")
            arnes.pulsar_hasta(sesion, TAB, leer, lambda v: v["foco"] == "aj-skin-sotaval", "el foco en «Sotaval»")

            for tecla, skin in ((DERECHA, "brindex"), (DERECHA, "quelmar"), (IZQUIERDA, "brindex")):
                tarjeta = f"aj-skin-{skin}"
                sesion.pulsar(tecla)
                arnes.esperar_estado(leer, lambda v: v["foco"] == tarjeta, 10, 0.1, f"el foco en {tarjeta}")
                sesion.pulsar(ENTER)
                v = arnes.esperar_estado(leer, lambda v: v["elegido"] == tarjeta and not v["ocupado"]
                                         and v["guardado"] == "listo", 15, 0.1, f"{skin} guardado")
                self.assertEqual(v["foco"], tarjeta)
                self.assertEqual(self.hogar.ajustes_leer()["skin"], skin)
        finally:
            sesion.cerrar()

    def test_con_teclas_una_accion_guarda_y_el_foco_sigue_en_su_boton(self):
        """Enter on "Restablecer preferencias" saves and the focus stays on the button, with its
        ring, so the next key goes on from there. (The button was disabled while the action ran,
        and the focus fell to the page's body.)"""
        self.hogar.ajustes_escribir({"fuente": "local", "portadaReposoSegundos": 0, "volumen": 0.3, "tema": "noche"})
        sesion = self.centro_con_teclas()
        try:
            leer = lambda: sesion.ejecutar(  # noqa: E731
                """const a = document.activeElement;
                   return {foco: a && a !== document.body ? a.id || a.textContent.trim() : null,
                           anillo: !!a && a.matches(':focus-visible'),
                           ocupado: a && a.getAttribute('aria-busy') === 'true',
                           aviso: (document.querySelector('.aj-aviso') || {}).textContent || null};""")
            arnes.pulsar_hasta(sesion, ABAJO, leer, lambda v: v["foco"] == "aj-nav-operacion", "el menú en «Operación»")
            sesion.pulsar(ENTER)
            sesion.esperar_script("return document.body.textContent.includes('Restablecer preferencias')", 10,
                                  "la sección de operación")
            arnes.pulsar_hasta(sesion, TAB, leer, lambda v: v["foco"] == "Restablecer preferencias",
                               "el foco en «Restablecer preferencias»")
            sesion.pulsar(ENTER)
            v = arnes.esperar_estado(leer, lambda v: v["aviso"] and "restablecidas" in v["aviso"] and not v["ocupado"],
                                     15, 0.1, "las preferencias restablecidas")
            self.assertEqual((v["foco"], v["anillo"]), ("Restablecer preferencias", True))
            guardado = self.hogar.ajustes_leer()
            self.assertEqual((guardado["volumen"], guardado["tema"]), (0.9, "clasico"))
        finally:
            sesion.cerrar()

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
