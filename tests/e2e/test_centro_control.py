"""The settings screen in the real program: skin, background and a music folder chosen
through the native folder chooser, kept across a restart; skins chosen with the keys alone,
the focus staying on the chosen card; a walk with keys alone through the settings and the
operator panel, where the focus never falls to the page's body."""
import json
import os
import time
import unittest

import arnes
from arnes import ABAJO, ARRIBA, DERECHA, ENTER, ESCAPE, IZQUIERDA, MAYUSCULAS, TAB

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


# The focused element as the walk reads it; `cuerpo` when the page's body has the focus.
FOCO = """
const a = document.activeElement;
const vista = document.querySelector('#panel-bar') ? 'bar' : document.querySelector('#vista-ajustes') ? 'ajustes'
  : 'cantarel';
if (!a || a === document.body || a === document.documentElement) return {cuerpo: true, vista};
const fila = a.closest('.ad-editor');
return {cuerpo: false, vista, id: a.id || '', etiqueta: a.tagName,
        texto: (a.getAttribute('aria-label') || a.textContent || '').trim(),
        contenido: !!a.closest('.aj-contenido, .bar-contenido'), pulsado: a.getAttribute('aria-pressed'),
        anuncio: fila ? fila.querySelector('input').value : null, marcador: a.placeholder || null,
        aviso: (document.querySelector('#aj-aviso') || {}).textContent || null};
"""

BEBIDAS, BOTANAS = "Disfruta el momento", "Algo rico para compartir"


def titulo(nombre):
    """The section's heading has the focus."""
    return lambda f: f["id"] == "aj-titulo" and f["texto"] == nombre


def boton(texto, anuncio=None):
    """A button of the content with that text (of that advertising slide, when given)."""
    return lambda f: f["contenido"] and f["etiqueta"] == "BUTTON" and f["texto"] == texto and \
        (anuncio is None or f["anuncio"] == anuncio)


# Settings section, the button pressed there with Enter (its text, and the advertising slide it
# belongs to), where the focus goes on.
CASOS = [
    ("general", "Administrar cuenta", titulo("Cuenta Ondal")),
    ("general", "Biblioteca", titulo("Biblioteca")),
    ("general", "Reproducción", titulo("Reproducción")),
    ("general", "Pantallas", titulo("Pantallas")),
    ("apariencia", "Elegir skin de la cantarel", lambda f: f["id"] == "aj-skin-sotaval" and f["pulsado"] == "true"),
    ("skins", "Cambiar fondo", lambda f: f["id"].startswith("aj-fondo-") and f["pulsado"] == "true"),
    ("operacion", "Configurar teclas y monederos", titulo("Teclas y monederos")),
    ("publicidad", "Bajar anuncio 1", boton("Bajar anuncio 2", BEBIDAS)),
    ("publicidad", "Subir anuncio 2", boton("Subir anuncio 1", BOTANAS)),
    ("publicidad", ("Quitar", BEBIDAS), boton("Quitar", BOTANAS)),
]


class FocoConTeclas(arnes.PruebaConCuenta):
    """The operator walks the settings screen and the operator panel with keys alone: after
    every key the focus is on a control or a heading of the screen, never on the page's body,
    where the arrows, Enter and the cabinet's keys reached nothing and Tab went back to the top
    (a section opened from a shortcut, an advertising slide moved or removed, a notice closed,
    the account signed out and linked again, the history opened from the panel's summary)."""

    def foco(self):
        f = self.sesion.ejecutar(FOCO)
        if f["cuerpo"] and f["vista"] != "cantarel":
            self.en_cuerpo.append(self.paso)
        return None if f["cuerpo"] else f

    def tecla(self, *teclas):
        for t in teclas:
            self.sesion.pulsar(t)
            self.foco()

    def hasta(self, tecla, condicion, que, veces=60, atras=False):
        """Presses `tecla` (with Shift when `atras`) until the focus is where `condicion` says."""
        for _ in range(veces):
            f = self.foco()
            if f and condicion(f):
                return f
            if atras:
                self.sesion.pulsar_con(MAYUSCULAS, tecla)
            else:
                self.sesion.pulsar(tecla)
            time.sleep(0.05)
        raise AssertionError(f"nunca {que}; el foco quedó en {self.foco()}")

    def esperar_foco(self, condicion, que, limite=20):
        return arnes.esperar_estado(self.foco, condicion, limite, 0.1, que)

    def seccion(self, seccion):
        """M opens the settings with the focus on their menu; the arrows go to the section and
        Enter opens it."""
        self.tecla("m")
        self.esperar_foco(lambda f: f["id"] == "aj-nav-actualizaciones", "el Centro de control con el foco en su menú")
        self.hasta(ABAJO, lambda f: f["id"] == f"aj-nav-{seccion}", f"el menú en {seccion}")
        self.tecla(ENTER)
        self.sesion.esperar_script(f"return document.querySelector('.aj-contenido').dataset.seccion === '{seccion}'",
                                   10, f"la sección {seccion}")

    def pulsar_en(self, seccion, control, destino):
        """Opens the section, Tab to the button (its text, or its text and its slide's title) and
        Enter on it; answers the focus once `destino` holds."""
        texto, anuncio = control if isinstance(control, tuple) else (control, None)
        self.paso = f"{seccion}: {texto}"
        self.seccion(seccion)
        self.hasta(TAB, boton(texto, anuncio), f"el foco en «{texto}»")
        self.tecla(ENTER)
        return self.esperar_foco(destino, f"el foco tras pulsar en {seccion}")

    def cerrar(self):
        self.paso = "Escape"
        self.tecla(ESCAPE)
        self.sesion.esperar_script("return !document.querySelector('#vista-ajustes, #panel-bar')", 10, "la rockola")

    def test_con_teclas_el_foco_nunca_cae_al_cuerpo(self):
        self.vincular()
        self.sesion = arnes.abrir(pantalla, self.hogar, "#pantalla-cantarel", 60, "la rockola")
        self.en_cuerpo, self.paso = [], "inicio"
        try:
            arnes.ventana_x(pantalla)
            for seccion, control, destino in CASOS:
                with self.subTest(seccion=seccion, control=control):
                    try:
                        self.pulsar_en(seccion, control, destino)
                    finally:
                        self.cerrar()

            # A notice closed hands the focus back to the control whose action it tells of.
            self.pulsar_en("biblioteca", "Actualizar catálogo",
                           lambda f: f["texto"] == "Actualizar catálogo" and f["aviso"] == "Catálogo actualizado.")
            self.hasta(TAB, lambda f: f["texto"] == "Cerrar aviso", "el foco en «Cerrar aviso»", atras=True)
            self.tecla(ENTER)
            self.esperar_foco(lambda f: f["texto"] == "Actualizar catálogo" and not f["aviso"], "el foco de vuelta")
            self.cerrar()

            # The panel: its summary's "Ver historial" opens the history with the focus on its
            # heading, and the arrows go on from there; back to the settings by keys.
            self.pulsar_en("operacion", "Abrir panel del bar",
                           lambda f: f["vista"] == "bar" and f["texto"] == "Resumen")
            self.paso = "panel: Ver historial"
            self.hasta(TAB, lambda f: f["texto"] == "Ver historial", "el foco en «Ver historial»")
            self.tecla(ENTER)
            self.esperar_foco(lambda f: f["etiqueta"] == "H2" and f["texto"] == "Historial de actividad",
                              "el foco en el título del historial")
            self.tecla(ABAJO)
            self.esperar_foco(lambda f: f["etiqueta"] == "SELECT", "el periodo, debajo del título")
            self.paso = "panel: Volver a ajustes"
            self.hasta(ARRIBA, lambda f: f["texto"] == "Volver a ajustes", "el foco en «Volver a ajustes»")
            self.tecla(ENTER)
            self.esperar_foco(lambda f: f["vista"] == "ajustes" and f["id"] == "aj-nav-actualizaciones",
                              "los ajustes con el foco en su menú")
            self.cerrar()

            # Signing out swaps the account's block for the access form, and linking swaps it
            # back: the focus goes to the first button of the block that took its place.
            self.pulsar_en("cuenta", "Cerrar sesión", lambda f: f["texto"] == "Usuario y contraseña")
            self.paso = "cuenta: Vincular cuenta"
            self.hasta(TAB, lambda f: f["marcador"] == "Tu usuario de Ondal", "el campo del usuario", veces=5)
            self.tecla(*"bar", TAB, *"bar123", ENTER)
            self.esperar_foco(lambda f: f["texto"] == "Comprobar conexión", "«Comprobar conexión» tras vincular")
            guardados = self.hogar.ajustes_leer()
            self.assertEqual(guardados["usuario"], "bar")
            self.assertTrue(guardados["token"])
            self.cerrar()
        finally:
            self.sesion.cerrar()
        self.assertEqual(self.en_cuerpo, [], "pasos tras los que el foco quedó en el cuerpo de la página")


if __name__ == "__main__":
    unittest.main()
