"""A block ordered by the account server: the back end stores it in equipo.json and the page,
told by the event "equipo:bloqueado", shows the blocked screen; the music that was playing stops
and lets go of its track."""
import json
import os
import stat
import time
import unittest

import arnes
from arnes import ENTER, TAB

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

    def test_la_musica_que_sonaba_se_detiene_y_suelta_su_pista(self):
        musica = self.hogar.carpeta("Música")
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=duration=60", "-c:a", "libmp3lame", os.path.join(musica, "tono.mp3"))
        self.hogar.ajustes_escribir({"fuente": "local", "carpetas": [musica], "volumen": 0.2,
                                     "servidor": self.falsa.base, "token": "token-bar",
                                     "portadaReposoSegundos": 0, "permisosPreguntados": True})
        sesion = arnes.abrir(pantalla, self.hogar, "#pantalla-cantarel", 60, "la rockola")
        try:
            sesion.esperar_script("return document.querySelectorAll('.kv-fila').length > 0", que="la canción")
            sesion.pulsar(ENTER)
            sesion.esperar_script("return !!document.querySelector('[role=alertdialog]')", que="la confirmación")
            sesion.pulsar(TAB, ENTER)
            # The player's element, kept from here: the blocked screen takes the jukebox off the page.
            sesion.esperar_script("""const m = document.querySelector('video.kv-motor-audio');
                                     window.__medio = m;
                                     return m && !m.paused && m.currentTime > 0.5""", que="la canción sonando")
            self.falsa.control("POST", "/banear", {"equipo_id": "equipo-e2e", "motivo": MOTIVO})
            self.assertFalse(sesion.invocar("vc_api", {"metodo": "GET", "ruta": "/perfil"})["ok"])
            sesion.esperar_script("return !!document.querySelector('#pantalla-bloqueo')", que="la pantalla de bloqueo")
            self.assertEqual(sesion.ejecutar("const m = window.__medio; return [m.paused, m.getAttribute('src')]"),
                             [True, None])
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
