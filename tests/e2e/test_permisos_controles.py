"""The permissions dialog and the quick controls in the real window, against the fake account
server: the first start settles the permissions question without a dialog; the title bar's
quick controls move the player's volume and the brightness with the arrow keys (saved into
ajustes.json a moment later) and toggle full screen; "Revisar permisos" in the device card and a
remote "permisos" command each open the dialog, where nothing applies on this desktop."""
import atexit
import os
import unittest

import arnes
from arnes import ABAJO, ESCAPE, IZQUIERDA

# Room for a 1920 x 1080 window with its frame.
pantalla = arnes.Pantalla("1960x1200x24")
atexit.register(pantalla.cerrar)

FILAS = ["Ubicación", "Redes Wi-Fi cercanas", "Bluetooth y dispositivos cercanos", "Archivos y medios", "Cámara",
         "Micrófono", "Notificaciones"]

PERMISOS = """const d = document.querySelector('.perm-modal');
  return d && {filas: [...d.querySelectorAll('.perm-fila')].map((f) => [f.querySelector('strong').textContent,
                 f.querySelector('.perm-estado, button').textContent.trim(), f.className]),
               botones: [...d.querySelectorAll('footer button')].map((b) => b.textContent.trim())};"""

NIVELES = """const r = window.__rkReproductor;
  const marco = document.querySelector('.kv-marco');
  const panel = document.querySelector('.cr-panel');
  return {volumen: r ? r.estado().volumen : null, filtro: marco ? marco.style.filter : null,
          foco: document.activeElement && document.activeElement.getAttribute('aria-label'),
          panel: panel && panel.innerText};"""


def pantalla_completa(xid):
    return "_NET_WM_STATE_FULLSCREEN" in pantalla.x("xprop", "-id", xid, "_NET_WM_STATE")


class PermisosYControles(unittest.TestCase):
    def setUp(self):
        self.falsa = arnes.CuentaFalsa()
        self.falsa.sembrar(catalogo={"n": 3, "segundos": 120})
        self.hogar = arnes.Hogar()
        self.ajustes = self.hogar.ajustes_escribir(arnes.ajustes_cuenta(
            self.falsa, cobrarCredito=False, escucharPanel=True, volumen=0.9, brilloCantarel=100))

    def tearDown(self):
        self.falsa.cerrar()
        self.hogar.borrar()

    def permisos(self, sesion, que):
        d = arnes.esperar_estado(lambda: sesion.ejecutar(PERMISOS),
                                 lambda d: all(f[1] == "No aplica" for f in d["filas"]), 45, 0.2, que)
        self.assertEqual([f[0] for f in d["filas"]], FILAS)
        self.assertTrue(all("no_aplica" in f[2] for f in d["filas"]))
        self.assertEqual(d["botones"], ["Abrir ajustes de la app ↗", "Listo"])
        return d

    def niveles(self, sesion, condicion, que):
        return arnes.esperar_estado(lambda: sesion.ejecutar(NIVELES), condicion, 20, 0.1, que)

    def test_permisos_y_controles_rapidos(self):
        sesion = arnes.abrir(pantalla, self.hogar, listo="#pantalla-cantarel .kv-controles-rapidos", limite=60)
        try:
            # The first start asks once and, with nothing that applies, only records it.
            arnes.esperar(lambda: self.hogar.ajustes_leer().get("permisosPreguntados") is True, 20, 0.2,
                          "permisosPreguntados guardado")
            self.assertIsNone(sesion.ejecutar("return document.querySelector('.perm-modal')"))

            # Quick controls with the arrows alone: close, mute (pause is off with nothing loaded),
            # then the volume slider.
            sesion.clic(sesion.buscar('button[aria-label="Controles rápidos"]'))
            self.niveles(sesion, lambda n: n["foco"] == "Cerrar controles rápidos", "el panel abierto")
            sesion.guardar_vista("controles-rapidos-1280x820.png")
            sesion.pulsar(ABAJO, ABAJO)
            self.niveles(sesion, lambda n: n["foco"] == "Volumen de la música", "el foco en el volumen")
            sesion.pulsar(*[IZQUIERDA] * 10)
            n = self.niveles(sesion, lambda n: n["volumen"] is not None and abs(n["volumen"] - 0.8) < 1e-9,
                             "el volumen del reproductor en 0.8")
            self.assertIn("80%", n["panel"])
            sesion.pulsar(ABAJO)
            self.niveles(sesion, lambda n: n["foco"] == "Brillo de la cantarel", "el foco en el brillo")
            # Down to the floor and no further.
            sesion.pulsar(*[IZQUIERDA] * 70)
            n = self.niveles(sesion, lambda n: n["filtro"] == "brightness(0.35)", "el brillo en 35")
            self.assertIn("35%", n["panel"])
            guardados = arnes.esperar_estado(self.hogar.ajustes_leer, lambda a: a.get("brilloCantarel") == 35, 10, 0.1,
                                             "los niveles guardados")
            self.assertAlmostEqual(guardados["volumen"], 0.8)
            self.assertEqual(os.stat(self.ajustes).st_mode & 0o777, 0o600)

            # The full-screen tile toggles the window, and back.
            xid = arnes.ventana_x(pantalla)
            self.assertFalse(pantalla_completa(xid))
            tile = "[...document.querySelectorAll('.cr-mosaico')].find((b) => b.textContent.includes('Pantalla completa'))"
            sesion.ejecutar(f"{tile}.click()")
            arnes.esperar(lambda: pantalla_completa(xid), 10, 0.1, "la ventana a pantalla completa")
            sesion.esperar_script(f"const b = {tile}; return b && b.getAttribute('aria-disabled') !== 'true'", 10,
                                  "el mosaico listo")
            sesion.ejecutar(f"{tile}.click()")
            arnes.esperar(lambda: not pantalla_completa(xid), 10, 0.1, "la ventana de vuelta en su tamaño")
            sesion.pulsar(ESCAPE)
            # The focus goes back to the jukebox, not to the button: the next Enter plays.
            self.niveles(sesion, lambda n: n["panel"] is None and n["foco"] == "Rockola", "el panel cerrado")

            # A remote "permisos" for this device opens the dialog within a heartbeat.
            equipo = sesion.invocar("equipo_estado")["value"]
            self.falsa.control("POST", "/comandos", {"comando": "permisos", "sesion": equipo["sesion"]})
            self.permisos(sesion, "el diálogo de permisos por la orden remota")
            sesion.clic(sesion.buscar(".perm-pie button:last-child"))
            sesion.esperar_script("return !document.querySelector('.perm-modal')", 10, "el diálogo cerrado")

            # "Revisar permisos" in the device card.
            arnes.centro_abrir(sesion, "equipo")
            boton = sesion.esperar_script(
                "return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Revisar permisos')",
                20, "la tarjeta del equipo")
            self.assertTrue(boton)
            sesion.ejecutar("[...document.querySelectorAll('button')]"
                            ".find((b) => b.textContent.trim() === 'Revisar permisos').click()")
            self.permisos(sesion, "el diálogo de permisos desde la tarjeta")
            for ancho, alto in ((1280, 820), (1920, 1080)):
                arnes.ventana_tamano(pantalla, sesion, ancho, alto)
                fuera = sesion.ejecutar(
                    "const r = document.querySelector('.perm-modal').getBoundingClientRect();"
                    "return r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight")
                self.assertFalse(fuera, f"el diálogo sale de la ventana de {ancho} x {alto}")
                sesion.guardar_vista(f"permisos-{ancho}x{alto}.png")
            sesion.pulsar(ESCAPE)
            sesion.esperar_script("return !document.querySelector('.perm-modal')", 10, "el diálogo cerrado con Escape")
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
