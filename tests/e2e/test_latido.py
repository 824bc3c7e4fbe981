"""The device's heartbeat from the real window: equipo_latido through the bridge registers the
device with the account server, sends the system snapshot, and a ban set on the server comes
back to the page as the event "equipo:bloqueado" with its reason."""
import json
import os
import stat
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

MOTIVO = "Equipo retirado del bar por mantenimiento"
# The metrics of the test's heartbeat; the page sends all of its counters.
METRICAS = {"reproducciones": 2}

# The network manager as the snapshot asks it (C locale, terse fields); nothing on this
# machine is asked or changed.
NMCLI = """[ "$LC_ALL" = C ] || exit 2
printf '%s\\n' 'yes:Bar de pruebas:AA\\:BB\\:CC\\:DD\\:EE\\:FF:64:2437 MHz:130 Mbit/s'
"""

ESCUCHAR = """const listo = arguments[0];
window.__eventosEquipo = [];
Promise.all(['equipo:estado', 'equipo:bloqueado'].map(n =>
  window.__rk.listen(n, e => window.__eventosEquipo.push({nombre: n, datos: e.payload}))))
  .then(() => listo(true), e => listo(String(e)));"""


class LatidoDelEquipo(unittest.TestCase):
    def setUp(self):
        self.hogar = arnes.Hogar()
        self.hogar.falso("nmcli", NMCLI)
        self.falsa = arnes.CuentaFalsa()

    def tearDown(self):
        self.falsa.cerrar()
        self.hogar.borrar()

    def eventos(self, sesion):
        return sesion.ejecutar("return window.__eventosEquipo")

    def test_registra_late_y_recibe_el_bloqueo(self):
        sesion = arnes.abrir_modulo(pantalla, self.hogar)
        try:
            ajustes = sesion.invocar("ajustes_leer")["value"]
            # The page may read these settings too (its own read at start can come after this
            # save) and then sends heartbeats of its own, at once and every 30 s: ours is told
            # apart by its metrics, which the page's never are.
            ajustes.update(arnes.ajustes_cuenta(self.falsa, servidor=self.falsa.base + "//", fuente="local"))
            self.assertTrue(sesion.invocar("ajustes_guardar", {"ajustes": ajustes})["ok"])
            self.assertIs(sesion.ejecutar_async(ESCUCHAR), True)

            r = sesion.invocar("equipo_latido", {"metricas": METRICAS})
            self.assertTrue(r["ok"], r)
            estado = r["value"]
            self.assertTrue(estado["registrado"])
            self.assertFalse(estado["baneado"])
            self.assertNotIn("clave", estado)

            # One registration for the server and account, whichever heartbeat came first.
            registros = self.falsa.registro("/api/cantarel/equipos/registrar")
            self.assertEqual(len(registros), 1)
            self.assertEqual(registros[0]["json"]["equipo_id"], estado["id"])
            latidos = [l for l in self.falsa.registro("/api/cantarel/equipos/latido")
                       if l["json"]["metricas"] == METRICAS]
            self.assertEqual(len(latidos), 1)
            cuerpo = latidos[0]["json"]
            self.assertEqual(cuerpo["sistema"]["arquitectura"], "x86_64")
            self.assertEqual(cuerpo["sistema"]["wifi_ssid"], "Bar de pruebas")
            self.assertGreater(cuerpo["sistema"]["ram_total_mb"], 0)
            self.assertEqual(latidos[0]["cabeceras"]["x-ruk-device"], estado["id"])

            # The event carries the very state that answered ours.
            arnes.esperar(lambda: {"nombre": "equipo:estado", "datos": estado} in self.eventos(sesion),
                          que='el evento "equipo:estado" de nuestro latido')
            self.assertEqual(sesion.invocar("equipo_estado")["value"]["sesion"], estado["sesion"])

            self.falsa.control("POST", "/banear", {"equipo_id": estado["id"], "motivo": MOTIVO})
            r = sesion.invocar("equipo_latido", {"metricas": {}, "ubicacion": None})
            self.assertEqual(r, {"ok": False, "error": MOTIVO})
            bloqueo = arnes.esperar(
                lambda: next((e["datos"] for e in self.eventos(sesion) if e["nombre"] == "equipo:bloqueado"), None),
                que='el evento "equipo:bloqueado"')
            self.assertTrue(bloqueo["baneado"])
            self.assertEqual(bloqueo["motivo"], MOTIVO)
            self.assertNotIn("clave", bloqueo)
            texto = sesion.esperar_script(
                "const p = document.querySelector('#pantalla-bloqueo'); return p && p.innerText",
                que="la pantalla de bloqueo")
            self.assertIn(MOTIVO, texto)

            equipo = os.path.join(self.hogar.config_programa(), "equipo.json")
            with open(equipo) as f:
                guardado = json.load(f)
            self.assertTrue(guardado["baneado"])
            self.assertEqual(guardado["servidor"], self.falsa.base)
            self.assertNotIn("clave", guardado["estado"])
            self.assertEqual(stat.S_IMODE(os.stat(equipo).st_mode), 0o600)
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
