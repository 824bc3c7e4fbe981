"""The page in the real program: loading screen, root views and the settings key."""
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()


class Pagina(unittest.TestCase):
    def setUp(self):
        self.hogar = arnes.Hogar()

    def tearDown(self):
        self.hogar.borrar()

    def test_carga_cantarel_local_y_tecla_m(self):
        sesion = arnes.Sesion(pantalla, self.hogar, arnes.PROGRAMA)
        try:
            # A new installation has no account: the page asks to sign in or use local music.
            sesion.esperar_script("return !!document.querySelector('#pantalla-entrar')", 20,
                                  "la pantalla de entrada")
            ajustes = sesion.invocar("ajustes_leer")["value"]
            ajustes["fuente"] = "local"
            self.assertTrue(sesion.invocar("ajustes_guardar", {"ajustes": ajustes})["ok"])
            sesion.ejecutar("location.reload()")
            sesion.esperar_script("return !!document.querySelector('#pantalla-cantarel')", 20,
                                  "la vista de la rockola")
            time.sleep(1)  # let the window repaint before the picture
            pantalla.captura("pagina-cantarel.png")
            arnes.ventana_x(pantalla)
            for abierto in (True, False):
                sesion.pulsar("m")
                time.sleep(0.3)
                sesion.esperar_script(
                    f"return !!document.querySelector('#vista-ajustes') === {str(abierto).lower()}", 10,
                    "los ajustes " + ("abiertos" if abierto else "cerrados"))
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
