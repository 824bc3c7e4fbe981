"""The real program: its window, its embedded page and how it ends."""
import re
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()


class VentanaPrincipal(unittest.TestCase):
    def setUp(self):
        self.hogar = arnes.Hogar()

    def tearDown(self):
        self.hogar.borrar()

    def test_ventana_y_pagina_incrustada(self):
        sesion = arnes.Sesion(pantalla, self.hogar, arnes.PROGRAMA)
        try:
            self.assertEqual(sesion.url(), "rukcantarel://app/index.html")
            self.assertEqual(sesion.titulo(), "RukCantarel")
            # Module script and style sheet came from the embedded table.
            sesion.esperar_script("return !!document.querySelector('#root').firstElementChild",
                                  que="la página montada")
            estado = sesion.ejecutar("""return {
                seguro: window.isSecureContext,
                agente: navigator.userAgent,
                modulo: [...document.scripts].some(s => s.type === 'module' && s.src.startsWith('rukcantarel://app/assets/')),
                estilos: [...document.styleSheets].some(h => h.cssRules.length > 0)}""")
            self.assertTrue(estado["seguro"])
            self.assertEqual(estado["agente"], "RukCantarel/1.1 (desktop jukebox)")
            self.assertTrue(estado["modulo"])
            self.assertTrue(estado["estilos"])
            # Unknown routes and the external screen's query fall back to the page.
            for ruta in ("/ajustes", "/index.html?pantalla=1"):
                html = sesion.ejecutar_async(
                    "fetch(arguments[0]).then(r => r.text()).then(arguments[1])", ruta)
                self.assertIn('<div id="root">', html, ruta)
            xid = arnes.ventana_x(pantalla)
            geo = pantalla.x("xdotool", "getwindowgeometry", xid)
            self.assertIn("Geometry: 1280x820", geo)
            # A dropped file or an outside address never takes the view away from the program.
            for destino in ("file:///etc/hostname", "https://example.invalid/"):
                sesion.ejecutar("window.location.href = arguments[0]", destino)
                time.sleep(0.5)
                self.assertEqual(sesion.url(), "rukcantarel://app/index.html", destino)
            pantalla.captura("ventana-principal.png")
        finally:
            sesion.cerrar()

    def test_almacenamiento_local_persiste_entre_arranques(self):
        for paso in ("escribir", "leer"):
            sesion = arnes.Sesion(pantalla, self.hogar, arnes.PROGRAMA)
            try:
                if paso == "escribir":
                    sesion.ejecutar("localStorage.setItem('ruk-prueba', 'sigue aquí')")
                else:
                    self.assertEqual(sesion.ejecutar("return localStorage.getItem('ruk-prueba')"), "sigue aquí")
            finally:
                sesion.cerrar()

    def test_cerrar_termina_con_cero(self):
        proc = arnes.arrancar_directo(pantalla, self.hogar)
        try:
            xid = arnes.ventana_x(pantalla)
            pantalla.x("xdotool", "windowsize", xid, "100", "100")
            time.sleep(0.5)
            geo = pantalla.x("xdotool", "getwindowgeometry", xid)
            ancho, alto = map(int, re.search(r"Geometry: (\d+)x(\d+)", geo).groups())
            self.assertGreaterEqual(ancho, 360)
            self.assertGreaterEqual(alto, 480)
            pantalla.x("wmctrl", "-c", "RukCantarel")
            self.assertEqual(proc.wait(20), 0)
        finally:
            if proc.poll() is None:
                proc.kill()

    def test_arranca_con_descriptores_cerrados(self):
        proc = arnes.arrancar_directo(pantalla, self.hogar, cerrar_estandar=True)
        try:
            arnes.ventana_x(pantalla)
            time.sleep(1)
            self.assertIsNone(proc.poll())
            pantalla.x("wmctrl", "-c", "RukCantarel")
            self.assertEqual(proc.wait(20), 0)
        finally:
            if proc.poll() is None:
                proc.kill()


if __name__ == "__main__":
    unittest.main()
