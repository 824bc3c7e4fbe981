"""The device link on the page, in the real window against the fake account server: a remote
"next" skips the playing track within one heartbeat; a ban replaces the page by the blocked
screen (nothing plays, the video window closes), whose Wi-Fi button still opens its dialog;
lifting the ban and pressing "Volver a comprobar acceso" brings the jukebox back with a fresh
catalogue; the device card shows the link; a device stored as blocked starts straight into
the blocked screen, with its server reachable or not."""
import json
import os
import shutil
import unittest

import arnes
from arnes import ABAJO, ENTER, ESCAPE, TAB

pantalla = arnes.pantalla_compartida()

MOTIVO = "Equipo retirado por falta de pago"

ESTADO = """const r = window.__rkReproductor;
  const m = document.querySelector('.kv-motor-audio');
  const medios = [...document.querySelectorAll('audio, video')];
  const bloqueo = document.querySelector('#pantalla-bloqueo');
  return {jukebox: !!document.querySelector('#pantalla-cantarel'),
          filas: document.querySelectorAll('.kv-fila').length,
          dialogo: (document.querySelector('[role=alertdialog] h2') || {}).textContent || null,
          actual: r && document.querySelector('#pantalla-cantarel') && r.estado().actual
            ? r.estado().actual.titulo : null,
          cola: r && document.querySelector('#pantalla-cantarel') ? r.estado().cola.length : 0,
          sonando: !!m && !m.paused && !r.estado().preparando,
          algoSuena: medios.some((e) => !e.paused),
          bloqueo: bloqueo && bloqueo.innerText,
          error: (document.querySelector('.ban-error') || {}).textContent || null};"""


def nmcli_falso(hogar):
    destino = hogar.nmcli_falso(
        {"radio": "enabled", "actual": "Bar La Esquina",
         "redes": [{"ssid": "Bar La Esquina", "bssid": "AA:BB:CC:00:00:01", "senal": 80, "seguridad": "WPA2"},
                   {"ssid": "Terraza", "bssid": "AA:BB:CC:00:00:02", "senal": 45, "seguridad": ""}]})
    assert shutil.which("nmcli", path=hogar.entorno(pantalla.display)["PATH"]) == destino, \
        "el nmcli falso no es el primero del PATH"


class EquipoEnLaPagina(unittest.TestCase):
    def setUp(self):
        self.falsa = arnes.CuentaFalsa()
        # Tracks long enough that none ends by itself while a heartbeat is awaited.
        self.falsa.sembrar(catalogo={"n": 4, "segundos": 300})
        self.hogar = arnes.Hogar()
        nmcli_falso(self.hogar)
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, cobrarCredito=False, escucharPanel=True))

    def tearDown(self):
        self.falsa.cerrar()
        self.hogar.borrar()

    def esperar(self, sesion, condicion, que, limite=30):
        return arnes.esperar_estado(lambda: sesion.ejecutar(ESTADO), condicion, limite, 0.1, que)

    def test_orden_remota_bloqueo_y_su_fin_wifi_y_tarjeta(self):
        titulos = [p["title"] for p in self.falsa.control("GET", "/catalogo")]
        sesion = arnes.Sesion(pantalla, self.hogar, arnes.PROGRAMA)
        try:
            self.esperar(sesion, lambda e: e["filas"] >= 4, "la rockola con el catálogo del servidor", 60)
            # A guest plays the first track and queues the second, with keys.
            sesion.pulsar(ENTER)
            self.esperar(sesion, lambda e: e["dialogo"] == "Reproducir canción", "la confirmación")
            sesion.pulsar(TAB, ENTER)
            self.esperar(sesion, lambda e: e["dialogo"] is None and e["sonando"], "la primera sonando")
            sesion.pulsar(ABAJO, "q")
            self.esperar(sesion, lambda e: e["dialogo"] == "Añadir a la cola", "la confirmación de la cola")
            sesion.pulsar(TAB, ENTER)
            e = self.esperar(sesion, lambda e: e["dialogo"] is None and e["cola"] == 2, "la segunda en cola")
            self.assertEqual(e["actual"], titulos[0])

            equipo = sesion.invocar("equipo_estado")["value"]
            self.assertTrue(equipo["registrado"])

            # The operator's "next" for this device's session comes with its next heartbeat.
            self.falsa.control("POST", "/comandos", {"comando": "next", "sesion": equipo["sesion"]})
            e = self.esperar(sesion, lambda e: e["actual"] == titulos[1] and e["sonando"],
                             "la siguiente canción por la orden remota", 30 + 15)

            # The video window is open when the ban arrives.
            r = sesion.invocar("plugin:webview|create_webview_window",
                               {"label": "pantalla", "options": {"url": "index.html?pantalla=1", "width": 320,
                                                                 "height": 180, "decorations": False, "focus": False}})
            self.assertTrue(r["ok"], r)
            arnes.esperar(lambda: len(sesion.ventanas()) == 2, 20, 0.2, "la ventana de video")

            self.falsa.control("POST", "/banear", {"sesion": equipo["sesion"], "motivo": MOTIVO})
            e = self.esperar(sesion, lambda e: e["bloqueo"] and not e["algoSuena"], "la pantalla de bloqueo", 30 + 15)
            self.assertFalse(e["jukebox"])
            self.assertIn("Este equipo está bloqueado", e["bloqueo"])
            self.assertIn(MOTIVO, e["bloqueo"])
            self.assertIn(equipo["id"], e["bloqueo"])
            arnes.esperar(lambda: len(sesion.ventanas()) == 1, 20, 0.2, "la ventana de video cerrada")
            with open(os.path.join(self.hogar.config_programa(), "equipo.json")) as f:
                self.assertTrue(json.load(f)["baneado"])

            # A blocked device can still be brought online.
            sesion.clic(sesion.buscar('#pantalla-bloqueo button[aria-label="Redes Wi-Fi del dispositivo"]'))
            filas = sesion.esperar_script(
                "const f = [...document.querySelectorAll('.wifi-modal .wifi-red')];"
                "return f.length === 2 && !document.querySelector('.wifi-pendiente') && f.map((b) => b.textContent)",
                20, "las redes desde la pantalla de bloqueo")
            self.assertIn("Terraza", filas[1])
            sesion.guardar_vista("bloqueo-wifi.png")
            sesion.pulsar(ESCAPE)
            sesion.esperar_script("return !document.querySelector('.wifi-modal')", 10, "el diálogo cerrado")

            # Checking again while still blocked keeps the screen and says so; the refusal only
            # repeats the reason already shown, which is not shown twice.
            boton = sesion.buscar("#pantalla-bloqueo .ban-tarjeta button")
            sesion.clic(boton)
            e = self.esperar(sesion, lambda e: e["error"] == "El equipo sigue bloqueado.",
                             "la negativa del servidor en la pantalla")
            self.assertEqual(e["bloqueo"].count(MOTIVO), 1)
            self.assertFalse(e["algoSuena"])

            # Lifted: the next check brings the jukebox back with the catalogue loaded again.
            cargas = len(self.falsa.registro("/api/cantarel/catalogo"))
            self.falsa.control("POST", "/desbanear", {"sesion": equipo["sesion"]})
            sesion.esperar_script(
                "const b = document.querySelector('#pantalla-bloqueo .ban-tarjeta button');"
                "return b && b.getAttribute('aria-disabled') !== 'true'", 20, "el botón de comprobar")
            sesion.clic(sesion.buscar("#pantalla-bloqueo .ban-tarjeta button"))
            self.esperar(sesion, lambda e: e["jukebox"] and not e["bloqueo"] and e["filas"] >= 4,
                         "la rockola de vuelta", 60)
            self.assertGreater(len(self.falsa.registro("/api/cantarel/catalogo")), cargas)
            with open(os.path.join(self.hogar.config_programa(), "equipo.json")) as f:
                self.assertFalse(json.load(f)["baneado"])

            # The device card shows this device and its link.
            arnes.centro_abrir(sesion, "equipo")
            texto = sesion.esperar_script(
                "const t = document.querySelector('.equipo-identidad');"
                f"return t && t.innerText.includes({json.dumps(equipo['id'])}) && t.innerText",
                20, "la tarjeta del equipo")
            self.assertIn("Equipo vinculado", texto)
            self.assertIn("LINUX", texto)
        finally:
            sesion.cerrar()


class ArranqueBloqueado(unittest.TestCase):
    """equipo.json holds the block: the page starts into the blocked screen, never the jukebox."""

    def arrancar(self, hogar, servidor):
        hogar.ajustes_escribir(arnes.ajustes_cuenta(servidor, cobrarCredito=False))
        sesion = arnes.abrir(pantalla, hogar, listo="#pantalla-bloqueo, #pantalla-cantarel", limite=60)
        try:
            # The first heartbeat cycle is over once its refusal shows.
            e = arnes.esperar_estado(lambda: sesion.ejecutar(ESTADO), lambda e: e["error"], 45, 0.2,
                                     "la comprobación en la pantalla de bloqueo")
            self.assertTrue(e["bloqueo"])
            self.assertFalse(e["jukebox"])
            self.assertFalse(e["algoSuena"])
            self.assertIn(MOTIVO, e["bloqueo"])
            return e["error"]
        finally:
            sesion.cerrar()

    def equipo_bloqueado(self, hogar, servidor, sesion="", clave=""):
        hogar.equipo_escribir({"id": "equipo-bloqueado", "nombre": "Barra del fondo", "servidor": servidor,
                               "sesion": sesion, "clave": clave, "baneado": True, "motivo": MOTIVO})

    def test_con_el_servidor_que_lo_bloqueo(self):
        with arnes.CuentaFalsa() as falsa, arnes.Hogar() as hogar:
            r = falsa.api("POST", "/api/cantarel/equipos/registrar",
                          {"token": "token-bar", "equipo_id": "equipo-bloqueado", "nombre": "Barra del fondo",
                           "so": "linux"})
            falsa.control("POST", "/banear", {"equipo_id": "equipo-bloqueado", "motivo": MOTIVO})
            self.equipo_bloqueado(hogar, falsa.base, r["sesion"], r["clave"])
            self.assertEqual(self.arrancar(hogar, falsa.base), "El equipo sigue bloqueado.")
            # The server refused everything this device asked, and no track was asked for.
            pedidas = [r for r in falsa.registro("/api/cantarel/")
                       if r["cabeceras"].get("user-agent", "").startswith("RukCantarel")]
            self.assertTrue(pedidas)
            self.assertEqual({r["estado"] for r in pedidas}, {403}, [r["ruta"] for r in pedidas])
            self.assertEqual(falsa.registro("/player/media"), [])

    def test_sin_servidor(self):
        with arnes.Hogar() as hogar:
            servidor = f"http://127.0.0.1:{arnes.puerto_libre()}"
            self.equipo_bloqueado(hogar, servidor)
            # Whoever stands at the screen reads what happened, not the address.
            self.assertNotRegex(self.arrancar(hogar, servidor), r"\d{1,3}(\.\d{1,3}){3}|:\d{2,5}\b")


if __name__ == "__main__":
    unittest.main()
