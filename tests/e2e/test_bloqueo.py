"""A block ordered by the account server: the back end stores it in equipo.json and the page,
told by the event "equipo:bloqueado", shows the blocked screen; the music that was playing stops
and lets go of its track. A coin dropped there is kept, said on that screen, and counted once when
the block lifts."""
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
            ajustes.update(arnes.ajustes_cuenta(self.falsa, fuente="local"))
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
            # No temporary file left behind (the atomic writer's ".<name>.<hex>.tmp"); the player's
            # session may be written or not by now.
            nombres = os.listdir(self.config)
            self.assertEqual([n for n in nombres if n.endswith(".tmp")], [], nombres)
            self.assertLessEqual({"ajustes.json", "equipo.json"}, set(nombres))
        finally:
            sesion.cerrar()

    def test_la_musica_que_sonaba_se_detiene_y_suelta_su_pista(self):
        musica = self.hogar.carpeta("Música")
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=duration=60", "-c:a", "libmp3lame", os.path.join(musica, "tono.mp3"))
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, fuente="local", carpetas=[musica], volumen=0.2,
                                                         permisosPreguntados=True))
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

    def test_una_moneda_en_el_bloqueo_se_guarda_se_dice_y_cuenta_al_levantarse(self):
        # The device starts blocked, as the last heartbeat left it; coin acceptor 1 on C.
        self.falsa.sembrar(catalogo={"n": 2, "videos": 0, "segundos": 60})
        self.falsa.control("POST", "/banear", {"equipo_id": "equipo-e2e", "motivo": MOTIVO})
        with open(self.equipo) as f:
            equipo = json.load(f)
        self.hogar.equipo_escribir({**equipo, "baneado": True, "motivo": MOTIVO})
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, permisosPreguntados=True,
                                                         teclado={"asignaciones": {"monedero1": "KeyC"}}))
        programa = arnes.ProgramaInspeccionado(pantalla, self.hogar)
        self.addCleanup(programa.cerrar)
        linea = """const p = document.querySelector('#pantalla-bloqueo');
                   const a = document.querySelector('.kv-aviso');
                   if (!p) return {bloqueo: false, aviso: a && a.textContent.trim()};
                   const g = p.querySelector('.monedas-guardadas');
                   const r = g && g.getBoundingClientRect();
                   return {bloqueo: true, foco: document.activeElement.textContent.trim(),
                           guardadas: g && g.textContent.trim(), letra: g && parseFloat(getComputedStyle(g).fontSize),
                           entera: !!r && r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth};"""

        def esperar(condicion, que):
            return arnes.esperar_estado(lambda: programa.leer(linea), condicion, 60, 0.1, que)

        esperar(lambda e: e["bloqueo"] and e["foco"] == "Volver a comprobar acceso", "la pantalla de bloqueo")
        pantalla.x("xdotool", "key", "c")
        e = esperar(lambda e: e["guardadas"], "la moneda guardada en el bloqueo")
        self.assertEqual(e["guardadas"], "Moneda guardada: se contará en cuanto la rockola esté lista.")
        self.assertTrue(e["entera"], e)
        self.assertGreaterEqual(e["letra"], 16)
        programa.sesion().guardar_vista("equipo-bloqueado-moneda.png")
        self.assertEqual(self.falsa.registro("/api/cantarel/entrada"), [])

        # The administrator lifts the block and the operator checks again with the accept key.
        self.falsa.control("POST", "/desbanear", {"equipo_id": "equipo-e2e"})
        pantalla.x("xdotool", "key", "Return")
        esperar(lambda e: not e["bloqueo"] and e["aviso"] == "Monedero 1: +4 créditos · Saldo 104",
                "la moneda contada en la rockola")
        entradas = [json.loads(r["cuerpo"]) for r in self.falsa.registro("/api/cantarel/entrada")]
        self.assertEqual(len(entradas), 1, entradas)
        self.assertEqual(self.falsa.cuenta()["creditos"], 104)


if __name__ == "__main__":
    unittest.main()
