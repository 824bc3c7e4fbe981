"""A block ordered by the account server: the back end stores it in equipo.json and the page,
told by the event "equipo:bloqueado", shows the blocked screen."""
import json
import os
import stat
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

MOTIVO = "Cuenta suspendida por falta de pago"


class BloqueoDelServidor(unittest.TestCase):
    def setUp(self):
        self.hogar = arnes.Hogar()
        self.falsa = arnes.CuentaFalsa()
        self.config = self.hogar.config_programa()
        # The device as a registration leaves it: registered with the fake's address.
        r = self.falsa.api("POST", "/api/cantarel/equipos/registrar",
                           {"token": "token-bar", "equipo_id": "equipo-e2e", "instalacion": "inst-e2e",
                            "nombre": "Barra de pruebas", "so": "linux", "version_so": "12", "tipo_id": "hardware",
                            "arquitectura": "x86_64", "version_app": arnes.VERSION})
        self.equipo = self.hogar.equipo_escribir({"id": "equipo-e2e", "nombre": "Barra de pruebas",
                                                  "servidor": self.falsa.base, "sesion": r["sesion"],
                                                  "clave": r["clave"]})

    def tearDown(self):
        self.falsa.cerrar()
        self.hogar.borrar()

    def test_el_baneo_llega_a_la_pagina(self):
        sesion = arnes.abrir_modulo(pantalla, self.hogar)
        try:
            ajustes = sesion.invocar("ajustes_leer")["value"]
            ajustes.update(servidor=self.falsa.base, token="token-bar", fuente="local")
            self.assertTrue(sesion.invocar("ajustes_guardar", {"ajustes": ajustes})["ok"])
            sesion.esperar_script("return !document.querySelector('#pantalla-bloqueo')", que="sin bloqueo")

            antes = sesion.invocar("vc_api", {"metodo": "GET", "ruta": "/perfil"})
            self.assertTrue(antes["ok"], antes)
            visto = self.falsa.registro("/api/cantarel/vc/perfil")[0]
            self.assertEqual(visto["cabeceras"]["x-ruk-device"], "equipo-e2e")

            self.falsa.control("POST", "/banear", {"equipo_id": "equipo-e2e", "motivo": MOTIVO})
            r = sesion.invocar("vc_api", {"metodo": "GET", "ruta": "/perfil"})
            self.assertEqual(r, {"ok": False, "error": MOTIVO})

            texto = sesion.esperar_script(
                "const p = document.querySelector('#pantalla-bloqueo'); return p && p.innerText",
                que="la pantalla de bloqueo")
            self.assertIn("Este equipo está bloqueado", texto)
            self.assertIn(MOTIVO, texto)
            self.assertIn("Barra de pruebas", texto)
            time.sleep(0.5)
            sesion.guardar_vista("equipo-bloqueado.png")

            with open(self.equipo) as f:
                guardado = json.load(f)
            self.assertTrue(guardado["baneado"])
            self.assertEqual(guardado["motivo"], MOTIVO)
            self.assertEqual(stat.S_IMODE(os.stat(self.equipo).st_mode), 0o600)
            self.assertEqual(sorted(os.listdir(self.config)), ["ajustes.json", "equipo.json"])
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
