"""The account session in the real program against the fake account server: the login
screen, a refused login, the settings' account card and the remote commands of the panel."""
import json
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()


def boton(sesion, texto, dentro="#vista-ajustes"):
    """The enabled button whose text holds `texto` (a busy one keeps the focus, with aria-disabled)."""
    r = arnes.esperar(lambda: sesion.ejecutar(
        "return [...document.querySelectorAll(arguments[0] + ' button')]"
        ".find(b => !b.disabled && b.getAttribute('aria-disabled') !== 'true'"
        " && b.textContent.includes(arguments[1])) || null", dentro, texto), 15, 0.2,
        f"el botón {texto}")
    return next(iter(r.values()))


def aviso_ajustes(sesion, texto):
    """Waits for the settings screen's notice to say `texto`."""
    return sesion.esperar_script(
        f"const e = document.querySelector('#aj-aviso'); return !!e && e.textContent.includes({json.dumps(texto)})",
        20, f"el aviso «{texto}»")


class Sesion(unittest.TestCase):
    def setUp(self):
        self.hogar = arnes.Hogar()
        self.falsa = arnes.CuentaFalsa()

    def tearDown(self):
        self.falsa.cerrar()
        self.hogar.borrar()

    def abrir(self):
        return arnes.abrir(pantalla, self.hogar, "#pantalla-entrar", 30, "la pantalla de entrada")

    def escribir_entrada(self, sesion, usuario, clave):
        sesion.clic(sesion.buscar(".is-avanzado summary"))
        sesion.reemplazar("input[name=servidor]", self.falsa.base)
        sesion.teclas(sesion.buscar("input[name=usuario]"), usuario)
        sesion.teclas(sesion.buscar("input[name=clave]"), clave)
        sesion.clic(sesion.buscar(".is-entrar"))

    def test_entrar_lleva_a_la_rockola_con_el_servidor(self):
        sesion = self.abrir()
        try:
            self.escribir_entrada(sesion, "  bar ", "bar123")
            sesion.esperar_script(
                "return !document.querySelector('#pantalla-entrar') && !!document.querySelector('#pantalla-cantarel')",
                30, "la rockola tras entrar")
            guardado = self.hogar.ajustes_leer()
            self.assertEqual(guardado["servidor"], self.falsa.base)
            self.assertEqual(guardado["fuente"], "servidor")
            self.assertEqual((guardado["usuario"], guardado["rol"]), ("bar", "bar"))
            self.assertTrue(guardado["token"])
            entradas = self.falsa.registro("/api/cantarel/entrar")
            self.assertEqual(len(entradas), 1)
            self.assertEqual(entradas[0]["json"], {"clave": "bar123", "usuario": "bar"})
            # The jukebox shows the account's catalogue, fetched with the new token.
            pistas = sesion.esperar_script(
                "const c = window.__rkCatalogo; return c && !c.cargando && c.pistas.length && "
                "c.pistas.map(p => p.origen)", 30, "el catálogo del servidor")
            self.assertEqual(set(pistas), {"servidor"})
            self.assertEqual(len(pistas), len(self.falsa.control("GET", "/catalogo")))
            # The token the server handed out is the one the jukebox's status read uses.
            estado = arnes.esperar(lambda: self.falsa.registro("/api/cantarel/estado") or None, 20,
                                   que="la lectura del estado")
            self.assertEqual(estado[0]["parametros"]["token"], guardado["token"])
        finally:
            sesion.cerrar()

    def test_clave_equivocada_muestra_el_texto_del_servidor(self):
        sesion = self.abrir()
        try:
            self.escribir_entrada(sesion, "bar", "otra")
            texto = sesion.esperar_script(
                "const e = document.querySelector('.is-error'); return e && e.textContent.trim()", 30, "el aviso")
            self.assertEqual(texto, "Usuario o contraseña incorrectos.")
            campos = sesion.ejecutar(
                "return ['servidor', 'usuario', 'clave'].map(n => document.querySelector(`input[name=${n}]`).value)")
            self.assertEqual(campos, [self.falsa.base, "bar", ""])
            # The new address was saved before the login, with no account.
            guardado = self.hogar.ajustes_leer()
            self.assertEqual((guardado["servidor"], guardado["token"]), (self.falsa.base, ""))
            sesion.guardar_vista("entrar-rechazada.png")
        finally:
            sesion.cerrar()

    def test_volumen_remoto_llega_al_reproductor_en_un_sondeo(self):
        sesion = self.abrir()
        try:
            ajustes = sesion.invocar("ajustes_leer")["value"]
            ajustes.update(arnes.ajustes_cuenta(self.falsa, escucharPanel=True, volumen=0.9))
            self.assertTrue(sesion.invocar("ajustes_guardar", {"ajustes": ajustes})["ok"])
            sesion.ejecutar("location.reload()")
            sesion.esperar_script("return !!document.querySelector('#pantalla-cantarel video.kv-motor-audio')", 30,
                                  "la rockola con su reproductor")
            # The one-time read goes first; a command queued after it waits for the poll.
            arnes.esperar(lambda: self.falsa.registro("/api/cantarel/estado") or None, 20, que="la primera lectura")
            self.assertAlmostEqual(sesion.ejecutar("return document.querySelector('video.kv-motor-audio').volume"),
                                   0.9, places=3)
            self.falsa.control("POST", "/comandos", {"comando": "volume:30", "usuario": "bar"})
            inicio = time.monotonic()
            sesion.esperar_script(
                "return Math.abs(document.querySelector('video.kv-motor-audio').volume - 0.3) < 1e-6", 20,
                "el volumen que mandó el panel")
            self.assertLess(time.monotonic() - inicio, 16)
            entregas = [e for e in self.falsa.registro("/api/cantarel/estado") if e["parametros"]["token"] == "token-bar"]
            self.assertGreaterEqual(len(entregas), 2)
            # The player's volume is saved back to the settings a moment later.
            arnes.esperar(lambda: abs(sesion.invocar("ajustes_leer")["value"]["volumen"] - 0.3) < 1e-6, 10, 0.2,
                          "el volumen guardado")

            # The information dialog reads the developer's data of the account when it opens.
            self.falsa.sembrar(cuentas=[{"usuario": "bar", "desarrollador": {
                "nombre": "Rockolas del Centro", "telefono": "+52 (55) 1234-5678", "whatsapp": "525512345678",
                "correo": "ventas@rockolas.mx", "web": "https://rockolas.mx"}}])
            sesion.clic(sesion.buscar("button.kv-info"))
            filas = sesion.esperar_script(
                "const d = document.querySelector('[role=dialog].info-modal');"
                "return d && d.textContent.includes('Rockolas del Centro') && "
                "[...d.querySelectorAll('.info-contacto a')].map(a => a.getAttribute('href'))", 15, "el diálogo")
            self.assertEqual(filas, ["tel:+525512345678", "https://wa.me/525512345678", "mailto:ventas@rockolas.mx",
                                     "https://rockolas.mx"])
            self.assertIn(f"Versión {arnes.VERSION}", sesion.ejecutar("return document.querySelector('.info-marca').textContent"))
            sesion.guardar_vista("informacion.png")
        finally:
            sesion.cerrar()

    def test_tarjeta_de_cuenta_del_centro_de_control(self):
        sesion = self.abrir()
        try:
            sesion.clic(sesion.buscar("#pantalla-entrar .is-local"))
            sesion.esperar_script("return !!document.querySelector('#pantalla-cantarel')", 30, "la rockola local")
            arnes.ventana_x(pantalla)
            arnes.centro_abrir(sesion, "cuenta")

            # Linking with a device token at another address: nothing is saved before the check.
            sesion.reemplazar("#aj-direccion", self.falsa.base + "/")
            sesion.clic(boton(sesion, "Token de dispositivo"))
            sesion.teclas(sesion.buscar(".aj-acceso input[type=password]"), "  token-admin ")
            sesion.clic(boton(sesion, "Vincular cuenta"))
            aviso_ajustes(sesion, "Cuenta vinculada. Tu catálogo se está actualizando.")
            guardado = self.hogar.ajustes_leer()
            self.assertEqual((guardado["servidor"], guardado["token"], guardado["usuario"], guardado["rol"],
                              guardado["fuente"]), (self.falsa.base, "token-admin", "admin", "admin", "servidor"))
            verificada = self.falsa.registro("/api/cantarel/verificar")
            self.assertEqual(verificada[0]["parametros"]["token"], "token-admin")

            sesion.clic(boton(sesion, "Comprobar conexión"))
            aviso_ajustes(sesion, "Conexión verificada. Tu cuenta respondió correctamente.")
            self.assertIn("1,000 créditos", sesion.ejecutar("return document.querySelector('.aj-filas').textContent"))
            sesion.guardar_vista("centro-cuenta.png")

            sesion.clic(boton(sesion, "Cerrar sesión"))
            aviso_ajustes(sesion, "Sesión cerrada. Puedes vincular otra cuenta cuando quieras.")
            guardado = self.hogar.ajustes_leer()
            self.assertEqual((guardado["servidor"], guardado["token"], guardado["fuente"]), (self.falsa.base, "", "local"))
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
