"""Video calls in the real window: the hub reaches the account server through the program,
an invitation from another account rings, accepting it answers the server, and since this
web view has no peer connections the room says so, gives the seat back and closes cleanly."""
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

TEXTO_SIN_LLAMADAS = "Este equipo no permite hacer videollamadas desde la app."


class VideollamadasEnLaVentana(unittest.TestCase):
    def setUp(self):
        self.hogar = arnes.Hogar()
        self.falsa = arnes.CuentaFalsa()
        # Linked to the fake as the account "bar", playing local music: the main view at once.
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, fuente="local"))

    def tearDown(self):
        self.falsa.cerrar()
        self.hogar.borrar()

    def vistos(self, ruta):
        return [r for r in self.falsa.registro("/api/cantarel/vc" + ruta) if r["puerto"] == "http"]

    def test_invitacion_aceptada_en_un_equipo_sin_conexiones_de_video(self):
        sesion = arnes.abrir_modulo(pantalla, self.hogar)
        try:
            self.assertFalse(sesion.ejecutar("return typeof RTCPeerConnection === 'function'"))
            sesion.esperar_script("return !!document.querySelector('.cantarel-base')", que="la vista principal")

            sesion.ejecutar("window.dispatchEvent(new CustomEvent('ruk:videollamada'))")
            texto = sesion.esperar_script(
                "const h = document.querySelector('[role=dialog][aria-label=Videollamadas]');"
                "return h && h.textContent.includes('Tú:') && h.textContent", que="el hub con el perfil")
            self.assertIn("Tú: @bar", texto)
            perfil = self.vistos("/perfil")[0]
            self.assertEqual(perfil["metodo"], "GET")
            self.assertEqual(perfil["parametros"]["token"], "token-bar")

            # Another account calls this one.
            self.falsa.api("POST", "/api/cantarel/vc/llamadas",
                           {"token": "token-admin", "titulo": "Ensayo", "invitar": ["bar"]})
            banner = sesion.esperar_script(
                "const b = document.querySelector('[role=alertdialog]'); return b && b.textContent",
                limite=15, que="la invitación")
            self.assertIn("te invita a una videollamada — Ensayo", banner)
            sesion.clic(sesion.buscar(".vc-banner .vc-verde"))

            aviso = sesion.esperar_script(
                "const a = document.querySelector('[aria-label=\"Sala de espera\"] [role=alert]');"
                "return a && a.textContent", que="el aviso de la sala")
            self.assertEqual(aviso, TEXTO_SIN_LLAMADAS)
            self.assertTrue(sesion.ejecutar(
                "return [...document.querySelectorAll('.vc-sala button')]"
                ".find((b) => b.textContent.includes('Entrar a la llamada')).disabled"))
            respuesta = [r for r in self.vistos("/invitaciones/") if r["ruta"].endswith("/responder")]
            self.assertEqual(len(respuesta), 1)
            self.assertEqual(respuesta[0]["json"], {"aceptar": True, "bloquear": False, "token": "token-bar"})
            sesion.guardar_vista("videollamada-sin-conexiones.png")

            # The seat went back to the server at once; nothing was left connected.
            salidas = [r for r in self.vistos("/llamadas/") if r["ruta"].endswith("/salir")]
            self.assertEqual(len(salidas), 1)
            llamada = self.falsa.control("GET", "/senal")["llamadas"][0]
            bar = [p for p in llamada["participantes"] if p["usuario"] == "bar"][0]
            self.assertEqual(salidas[0]["json"]["peer"], bar["peer"])
            self.assertEqual((bar["activo"], bar["conectado"]), (False, False))

            sesion.clic(sesion.buscar(".vc-sala .vc-texto-btn"))
            sesion.esperar_script(
                "return !document.querySelector('.vc-sala') && "
                "!!document.querySelector('[role=dialog][aria-label=Videollamadas]')", que="el hub de nuevo")
            self.assertEqual(len([r for r in self.vistos("/llamadas/") if r["ruta"].endswith("/salir")]), 1)
            self.assertIsNone(sesion.ejecutar("return document.querySelector('[role=alertdialog]')"))
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
