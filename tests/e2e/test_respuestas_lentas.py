"""A command that answers long after it was called never brings the program down, however
many times in a row. The Wi-Fi list comes from a fake nmcli first on PATH that answers the
list 12 s late; the page asks again as soon as each answer arrives and sends nothing else
meanwhile, so every answer comes after WebKit has dropped the script context the call came
in (it does so after 10 s without messages). The program is alive and serving at the end."""
import atexit
import os
import time
import unittest

import arnes

pantalla = arnes.Pantalla()
atexit.register(pantalla.cerrar)

DEMORA = 12
VECES = 12
ESCENARIO = {
    "radio": "enabled",
    "actual": "Bar La Esquina",
    "redes": [{"ssid": "Bar La Esquina", "bssid": "AA:BB:CC:00:00:01", "senal": 82, "seguridad": "WPA2",
               "dispositivo": "wlp2s0"}],
    "demora": {"lista": DEMORA},
}


class RespuestasLentas(unittest.TestCase):
    def setUp(self):
        self.hogar = arnes.Hogar()
        self.hogar.nmcli_falso(ESCENARIO)
        self.registro = os.path.join(self.hogar.raiz, "programa.log")
        self.programa = arnes.ProgramaInspeccionado(pantalla, self.hogar, registro=self.registro)

    def tearDown(self):
        self.programa.cerrar()
        self.hogar.borrar()

    def caido(self, que):
        codigo = self.programa.proceso.poll()
        if codigo is not None:
            self.fail(f"el programa terminó con {codigo} {que}:\n{self.programa.log()[-3000:]}")

    def test_doce_respuestas_tardias_seguidas(self):
        sesion = self.programa.sesion()
        sesion.esperar_script("return !!window.__rk", 30, "el módulo de la página")
        for vez in range(1, VECES + 1):
            inicio = time.monotonic()
            try:
                r = sesion.invocar("wifi_operacion", {"accion": "wifi"})
            except arnes.ErrorWebDriver as e:
                self.caido(f"esperando la respuesta {vez}")
                raise AssertionError(f"la respuesta {vez} no llegó: {e}") from None
            duro = time.monotonic() - inicio
            self.caido(f"tras la respuesta {vez}")
            self.assertTrue(r["ok"], r)
            self.assertEqual(r["value"]["ssid"], "Bar La Esquina")
            self.assertGreaterEqual(duro, DEMORA, "la lista no se hizo esperar")
        # Still the same program, still serving.
        time.sleep(2)
        self.caido("tras la última respuesta")
        self.assertEqual(sesion.invocar("prueba_inexistente")["error"], "Command prueba_inexistente not found")
        self.assertTrue(sesion.invocar("ajustes_leer")["ok"])


if __name__ == "__main__":
    unittest.main()
