"""Joining a Wi-Fi network from the jukebox's title bar in the real window, through the fake
nmcli first on the program's PATH (nothing on this machine is asked or changed): the key
reaches nmcli only in a one-shot 0600 file that is gone afterwards, never as an argument; the
dialog shows "Conectado a " and the name over a fresh list. Screenshots at 1280 x 820 and
1920 x 1080 of the dialog at its tallest (the key form with the on-screen keys)."""
import atexit
import json
import os
import re
import shutil
import unittest

import arnes

# Room for a 1920 x 1080 window with its frame.
pantalla = arnes.Pantalla("1960x1200x24")
atexit.register(pantalla.cerrar)

# Two access points of the bar's network, an open one with a colon in its name, an enterprise
# one and the neighbours', which is the current network when the dialog opens.
ESCENARIO = {
    "radio": "enabled",
    "actual": "Vecinos 5G",
    "redes": [
        {"ssid": "Vecinos 5G", "bssid": "10:20:30:40:50:60", "senal": 71, "seguridad": "WPA2", "dispositivo": "wlp2s0"},
        {"ssid": "Bar La Esquina", "bssid": "AA:BB:CC:00:00:01", "senal": 82, "seguridad": "WPA2",
         "dispositivo": "wlp2s0"},
        {"ssid": "Bar La Esquina", "bssid": "AA:BB:CC:00:00:02", "senal": 40, "seguridad": "WPA2",
         "dispositivo": "wlp2s0"},
        {"ssid": "Terraza: invitados", "bssid": "AA:BB:CC:00:00:03", "senal": 30, "seguridad": "",
         "dispositivo": "wlp2s0"},
        {"ssid": "Oficina", "bssid": "AA:BB:CC:00:00:04", "senal": 55, "seguridad": "WPA2 802.1X",
         "dispositivo": "wlp2s0"},
    ],
}
CLAVE = "cumbia:2026 noche\\bar"

DIALOGO = """const m = document.querySelector('.wifi-modal');
  if (!m) return null;
  const texto = (s) => { const e = m.querySelector(s); return e ? e.textContent.trim() : null; };
  return {filas: [...m.querySelectorAll('.wifi-red')].map((b) => ({
            texto: b.textContent, disabled: b.disabled, elegida: b.classList.contains('elegida')})),
          estado: texto('.wifi-estado strong'), exito: texto('.wifi-exito'), error: texto('.wifi-error'),
          pendiente: texto('.wifi-pendiente'), formulario: texto('.wifi-formulario h3')};"""

# What the dialog shows that a guest could miss: the panel leaves the window, or a line of it
# runs wider than the panel.
RECORTES = """const m = document.querySelector('.wifi-modal');
  const r = m.getBoundingClientRect();
  const fuera = r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight;
  const anchas = [...m.querySelectorAll('*')].filter((e) => e.scrollWidth > e.clientWidth + 1
      && getComputedStyle(e).overflowX !== 'auto' && getComputedStyle(e).overflowX !== 'scroll'
      && e.clientWidth > 0).map((e) => e.className || e.tagName);
  const letra = Math.min(...[...m.querySelectorAll('strong, small, p, span, button, label')]
      .filter((e) => e.textContent.trim() && e.getClientRects().length)
      .map((e) => parseFloat(getComputedStyle(e).fontSize)));
  return {fuera, anchas, letra, desplaza: m.scrollHeight > m.clientHeight};"""


class Wifi(unittest.TestCase):
    def setUp(self):
        self.hogar = arnes.Hogar()
        self.nmcli = self.hogar.nmcli_falso(ESCENARIO)
        ruta = self.hogar.entorno(pantalla.display)["PATH"]
        assert shutil.which("nmcli", path=ruta) == self.nmcli, "el nmcli falso no es el primero del PATH"
        musica = self.hogar.carpeta("Música")
        arnes.biblioteca_generar(musica, {("Trío del Puerto", "Bolero"): ["Sirena", "Malecón"]}, segundos=5)
        self.hogar.ajustes_escribir({"fuente": "local", "carpetas": [musica], "portadaReposoSegundos": 0})
        self.cache = os.path.join(self.hogar.cache, arnes.CARPETA_PROGRAMA)

    def tearDown(self):
        self.hogar.borrar()

    def llamadas(self):
        with open(os.path.join(self.hogar.bin, "registro.jsonl")) as f:
            return [json.loads(linea) for linea in f if linea.strip()]

    def dialogo(self, sesion, condicion, que, limite=30):
        return arnes.esperar_estado(lambda: sesion.ejecutar(DIALOGO), condicion, limite, 0.1, que)

    def recortes(self, sesion, ancho, alto, nombre):
        arnes.ventana_tamano(pantalla, sesion, ancho, alto)
        r = sesion.ejecutar(RECORTES)
        self.assertFalse(r["fuera"], f"el diálogo sale de la ventana de {ancho} x {alto}")
        self.assertEqual(r["anchas"], [], f"líneas más anchas que el diálogo a {ancho} x {alto}")
        # From 2 m: nothing smaller than the dialog's small print.
        self.assertGreaterEqual(r["letra"], 12, f"letra de {r['letra']} px a {ancho} x {alto}")
        sesion.guardar_vista(nombre)
        return r

    def test_unirse_a_una_red_wpa2_desde_la_barra(self):
        sesion = arnes.abrir(pantalla, self.hogar, listo="#pantalla-cantarel .kv-wifi.wifi-boton", limite=60)
        try:
            sesion.clic(sesion.buscar('#pantalla-cantarel button[aria-label="Redes Wi-Fi del dispositivo"]'))
            d = self.dialogo(sesion, lambda d: len(d["filas"]) == 5 and not d["pendiente"], "la lista de redes")
            self.assertEqual(d["estado"], "Vecinos 5G")
            self.assertTrue(d["filas"][0]["disabled"])
            self.assertIn("Conectada", d["filas"][0]["texto"])
            self.assertIn("Terraza: invitados", d["filas"][3]["texto"])

            # The second access point of the bar's network: both rows of the name light up.
            sesion.clic(sesion.buscar(".wifi-lista li:nth-child(3) button"))
            d = self.dialogo(sesion, lambda d: d["formulario"], "el formulario de la clave")
            self.assertEqual(d["formulario"], "Conectar a Bar La Esquina")
            self.assertEqual([f["elegida"] for f in d["filas"]], [False, True, True, False, False])
            campo = sesion.buscar('input[aria-label="Contraseña de la red Wi-Fi"]')
            sesion.teclas(campo, CLAVE)
            self.assertEqual(sesion.ejecutar(
                "return document.querySelector('input[aria-label=\"Contraseña de la red Wi-Fi\"]').value"), CLAVE)

            # The tallest the dialog gets, at both sizes a bar's screen has.
            for ancho, alto in ((1280, 820), (1920, 1080)):
                with self.subTest(tamano=f"{ancho}x{alto}"):
                    self.recortes(sesion, ancho, alto, f"wifi-clave-{ancho}x{alto}.png")
            arnes.ventana_tamano(pantalla, sesion, 1280, 820)

            sesion.clic(sesion.buscar('.wifi-formulario button[type="submit"]'))
            d = self.dialogo(sesion, lambda d: d["exito"] and not d["pendiente"], "la conexión")
            self.assertEqual(d["exito"], "Conectado a Bar La Esquina")
            self.assertIsNone(d["error"])
            self.assertIsNone(d["formulario"])
            self.assertEqual(d["estado"], "Bar La Esquina")
            # The fresh list: the bar's first access point is now the current one.
            self.assertIn("Conectada", d["filas"][1]["texto"])
            self.assertTrue(d["filas"][1]["disabled"])
            self.assertFalse(d["filas"][0]["disabled"])
            for ancho, alto in ((1280, 820), (1920, 1080)):
                with self.subTest(tamano=f"{ancho}x{alto}"):
                    self.recortes(sesion, ancho, alto, f"wifi-conectado-{ancho}x{alto}.png")

            llamadas = self.llamadas()
            for llamada in llamadas:
                self.assertEqual(llamada["lc_all"], "C", llamada["args"])
                self.assertEqual(llamada["stdin"], "/dev/null", llamada["args"])
                self.assertFalse(any("cumbia" in a for a in llamada["args"]), llamada["args"])
            nuevas = [l["args"] for l in llamadas if l["args"][2:4] == ["connection", "add"]]
            self.assertEqual(len(nuevas), 1)
            perfil = nuevas[0][nuevas[0].index("con-name") + 1]
            self.assertRegex(perfil, r"^RukCantarel-[0-9a-f]{16}$")
            self.assertEqual(nuevas[0], ["--wait", "15", "connection", "add", "type", "wifi", "ifname", "wlp2s0",
                                         "con-name", perfil, "ssid", "Bar La Esquina", "wifi-sec.key-mgmt",
                                         "wpa-psk", "wifi-sec.psk-flags", "2"])
            subidas = [l for l in llamadas if l["args"][2:4] == ["connection", "up"]]
            self.assertEqual(len(subidas), 1)
            args = subidas[0]["args"]
            ruta = args[args.index("passwd-file") + 1]
            self.assertEqual(args, ["--wait", "25", "connection", "up", "id", perfil, "passwd-file", ruta])
            self.assertEqual(os.path.dirname(ruta), self.cache)
            self.assertRegex(os.path.basename(ruta), r"^\.wifi-[0-9a-f]{16}$")
            credencial = subidas[0]["credencial"]
            self.assertEqual(credencial["modo"], "0o600")
            self.assertEqual(credencial["contenido"], "802-11-wireless-security.psk:" + CLAVE + "\n")
            # One-shot: gone after the bring-up, and nothing else of it left in the cache.
            self.assertFalse(os.path.exists(ruta))
            self.assertEqual([n for n in os.listdir(self.cache) if re.match(r"^\.wifi-", n)], [])
            with open(os.path.join(self.hogar.bin, "estado.json")) as f:
                self.assertEqual([p["nombre"] for p in json.load(f)["perfiles"]], [perfil])
            # The key stays in no file the program keeps.
            for carpeta in (self.hogar.config, self.hogar.datos, self.cache):
                for raiz, _, archivos in os.walk(carpeta):
                    for nombre in archivos:
                        with open(os.path.join(raiz, nombre), "rb") as f:
                            self.assertNotIn(b"cumbia:2026", f.read(), nombre)

            # Escape closes the idle dialog.
            sesion.pulsar(arnes.ESCAPE)
            sesion.esperar_script("return !document.querySelector('.wifi-modal')", 10, "el diálogo cerrado")
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
