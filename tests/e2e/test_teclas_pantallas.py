"""Keys on the screens that stand in for the jukebox, in the real program against the fake
account server, with keys only: on the login screen Tab, Enter and Space reach every control as
in any browser, so a newcomer opens "Opciones avanzadas", sets the server and logs in; on the
blocked screen M does nothing, then or later (when the block lifts the jukebox comes back, not
the settings screen), and Tab and Enter reach its Wi-Fi button and its check; M opens the
settings screen with the focus on the first entry of its menu, which the arrows go through and
Enter opens; there Enter opens a section and Space flips a switch. Pictures of each screen go
to the artifacts folder."""
import time
import unittest

import arnes
from arnes import ABAJO, ARRIBA, ENTER, ESCAPE, ESPACIO, TAB

pantalla = arnes.pantalla_compartida()

FIN, BORRAR = "\ue010", "\ue003"

# Which screen shows, and what has the focus.
VISTA = """
const a = document.activeElement;
const avanzado = document.querySelector('.is-avanzado');
const servidor = document.querySelector('input[name=servidor]');
const bloqueo = document.querySelector('#pantalla-bloqueo');
const kv = document.querySelector('#pantalla-cantarel');
return {entrar: !!document.querySelector('#pantalla-entrar'),
        bloqueo: !!bloqueo, ajustes: !!document.querySelector('#vista-ajustes'),
        rockola: !!kv && !kv.closest('[hidden]'), filas: document.querySelectorAll('.kv-fila').length,
        foco: a && a !== document.body ? (a.getAttribute('aria-label') || a.getAttribute('name') || a.textContent.trim()) : null,
        avanzado: avanzado ? avanzado.open : null,
        servidor: servidor && servidor.value,
        clave: (document.querySelector('input[name=clave]') || {}).type || null,
        mensaje: (document.querySelector('.is-error') || {}).textContent || null,
        wifi: !!document.querySelector('.wifi-modal'),
        seccion: (document.querySelector('.aj-contenido') || {dataset: {}}).dataset.seccion || null,
        revision: (document.querySelector('.ban-error') || {}).textContent || null,
        animar: (() => { const s = [...document.querySelectorAll('[role=switch]')]
                          .find((s) => s.getAttribute('aria-label') === 'Animar el borde de la portada');
                         return s ? s.checked : null; })()};
"""

MOTIVO = "Cuenta suspendida por falta de pago"


class TeclasEnLasPantallas(unittest.TestCase):
    def setUp(self):
        self.falsa = arnes.CuentaFalsa()
        self.addCleanup(self.falsa.cerrar)
        self.falsa.sembrar(catalogo={"n": 4, "videos": 0, "segundos": 120})
        self.hogar = arnes.Hogar()
        self.addCleanup(self.hogar.borrar)

    def abrir(self, listo):
        self.sesion = arnes.abrir(pantalla, self.hogar, listo, 60, listo)
        self.addCleanup(self.sesion.cerrar)

    def vista(self):
        return self.sesion.ejecutar(VISTA)

    def esperar(self, condicion, que, limite=30):
        return arnes.esperar_estado(self.vista, condicion, limite, 0.1, que)

    def pulsar_hasta(self, tecla, condicion, que, veces=20):
        return arnes.pulsar_hasta(self.sesion, tecla, self.vista, condicion, que, veces)

    def escribir(self, texto):
        self.sesion.pulsar(*texto)

    def test_entrar_con_teclas_y_opciones_avanzadas(self):
        # A new installation on the server's music: the login screen, the default server.
        self.hogar.ajustes_escribir({"fuente": "servidor", "portadaReposoSegundos": 0, "permisosPreguntados": True})
        self.abrir("#pantalla-entrar")
        v = self.esperar(lambda v: v["foco"] == "usuario", "el foco en el usuario")
        self.assertFalse(v["avanzado"])
        self.escribir("bar")
        self.sesion.pulsar(TAB)
        self.esperar(lambda v: v["foco"] == "clave", "el foco en la contraseña")
        self.escribir("bar123")
        # The eye shows and hides the password with Space, as any button.
        self.sesion.pulsar(TAB)
        self.esperar(lambda v: v["foco"] == "Mostrar la contraseña", "el foco en el ojo")
        self.sesion.pulsar(ESPACIO)
        self.esperar(lambda v: v["clave"] == "text", "la contraseña a la vista")
        self.sesion.pulsar(ESPACIO)
        self.esperar(lambda v: v["clave"] == "password", "la contraseña oculta")
        # "Opciones avanzadas" opens with Enter and closes with Space.
        self.pulsar_hasta(TAB, lambda v: v["foco"] == "Opciones avanzadas", "el foco en «Opciones avanzadas»")
        self.sesion.pulsar(ENTER)
        v = self.esperar(lambda v: v["avanzado"], "las opciones avanzadas abiertas", 5)
        self.assertEqual(v["foco"], "Opciones avanzadas")
        self.sesion.guardar_vista("entrar-opciones-avanzadas.png")
        self.sesion.pulsar(ESPACIO)
        self.esperar(lambda v: v["avanzado"] is False, "las opciones avanzadas cerradas", 5)
        self.sesion.pulsar(ENTER)
        v = self.esperar(lambda v: v["avanzado"], "las opciones avanzadas abiertas otra vez", 5)
        # The server field follows (only while they are open), and Enter in it logs in.
        self.sesion.pulsar(TAB)
        self.esperar(lambda v: v["foco"] == "servidor", "el foco en el servidor")
        self.sesion.pulsar(FIN, *[BORRAR] * len(v["servidor"]), *self.falsa.base)
        self.esperar(lambda v: v["servidor"] == self.falsa.base, "la dirección del servidor falso")
        self.sesion.pulsar(ENTER)
        v = self.esperar(lambda v: v["rockola"] and v["filas"] >= 4, "la rockola con el catálogo del servidor", 60)
        self.assertFalse(v["entrar"])
        guardados = self.hogar.ajustes_leer()
        self.assertEqual((guardados["servidor"], guardados["usuario"]), (self.falsa.base, "bar"))
        self.assertTrue(guardados["token"])

    def test_la_m_abre_el_centro_con_el_foco_en_su_menu(self):
        self.hogar.ajustes_escribir({"fuente": "local", "portadaReposoSegundos": 0, "permisosPreguntados": True})
        self.abrir("#pantalla-cantarel")
        self.sesion.pulsar("m")
        v = self.esperar(lambda v: v["ajustes"] and v["foco"], "el Centro de control con el foco puesto")
        self.assertEqual((v["foco"], v["seccion"]), ("Actualizaciones", "general"))
        self.sesion.guardar_vista("ajustes-foco-inicial.png")
        # The arrows go through the sections in order; Enter opens the one with the focus.
        self.sesion.pulsar(ABAJO)
        self.esperar(lambda v: v["foco"] == "General", "el foco en «General»")
        self.sesion.pulsar(ABAJO)
        self.esperar(lambda v: v["foco"] == "Cuenta Ondal", "el foco en «Cuenta Ondal»")
        self.sesion.pulsar(ENTER)
        v = self.esperar(lambda v: v["seccion"] == "cuenta", "la sección de la cuenta")
        self.assertEqual(v["foco"], "Cuenta Ondal")
        self.sesion.pulsar(ARRIBA)
        self.esperar(lambda v: v["foco"] == "General", "el foco de vuelta en «General»")
        # M, typed in no field, goes back to the jukebox.
        self.sesion.pulsar("m")
        self.esperar(lambda v: v["rockola"] and not v["ajustes"], "la rockola otra vez")

    def test_una_tecla_en_el_bloqueo_no_queda_para_despues(self):
        nmcli = self.hogar.nmcli_falso({"radio": "enabled", "actual": "Bar La Esquina", "redes": [
            {"ssid": "Bar La Esquina", "bssid": "AA:BB:CC:00:00:01", "senal": 80, "seguridad": "WPA2"}]})
        self.assertTrue(nmcli)
        r = self.falsa.api("POST", "/api/cantarel/equipos/registrar",
                           {"token": "token-bar", "equipo_id": "equipo-teclas", "nombre": "Barra", "so": "linux"})
        self.falsa.control("POST", "/banear", {"equipo_id": "equipo-teclas", "motivo": MOTIVO})
        self.hogar.equipo_escribir({"id": "equipo-teclas", "nombre": "Barra", "servidor": self.falsa.base,
                                    "sesion": r["sesion"], "clave": r["clave"], "baneado": True, "motivo": MOTIVO})
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, cobrarCredito=False, permisosPreguntados=True))
        self.abrir("#pantalla-bloqueo")
        # The first heartbeat's refusal: the screen says the device is still blocked.
        self.esperar(lambda v: v["revision"] == "El equipo sigue bloqueado.", "la primera comprobación", 45)
        self.esperar(lambda v: v["foco"] == "Volver a comprobar acceso", "el foco en la comprobación")
        # M: nothing here, and nothing kept for later.
        self.sesion.pulsar("m")
        time.sleep(1)
        v = self.vista()
        self.assertTrue(v["bloqueo"])
        self.assertFalse(v["ajustes"])
        # Tab and Enter reach the Wi-Fi button; Escape closes its dialog.
        self.pulsar_hasta(TAB, lambda v: v["foco"] == "Redes Wi-Fi del dispositivo", "el foco en el Wi-Fi")
        self.sesion.pulsar(ENTER)
        self.esperar(lambda v: v["wifi"], "el diálogo del Wi-Fi")
        arnes.esperar(lambda: self.sesion.ejecutar("return !!document.querySelector('.wifi-red')"), 20, 0.2,
                      "las redes")
        self.sesion.guardar_vista("bloqueo-teclas-wifi.png")
        self.sesion.pulsar(ESCAPE)
        self.esperar(lambda v: not v["wifi"], "el Wi-Fi cerrado")
        # Lifted: Enter on the check brings the jukebox, not the settings M asked for before.
        self.falsa.control("POST", "/desbanear", {"equipo_id": "equipo-teclas"})
        self.pulsar_hasta(TAB, lambda v: v["foco"] == "Volver a comprobar acceso", "el foco en la comprobación")
        self.sesion.pulsar(ENTER)
        v = self.esperar(lambda v: v["rockola"] and not v["bloqueo"] and v["filas"] >= 4, "la rockola de vuelta", 60)
        time.sleep(1)
        v = self.vista()
        self.assertTrue(v["rockola"])
        self.assertFalse(v["ajustes"], "la M pulsada en el bloqueo abrió los ajustes al levantarse")
        self.sesion.guardar_vista("bloqueo-levantado-rockola.png")

        # The settings screen: Enter opens a section, Space flips a switch, which is saved.
        self.sesion.pulsar("m")
        self.esperar(lambda v: v["ajustes"], "el Centro de control")
        self.pulsar_hasta(TAB, lambda v: v["foco"] and v["foco"].startswith("Apariencia"), "el foco en «Apariencia»",
                          40)
        self.sesion.pulsar(ENTER)
        v = self.pulsar_hasta(TAB, lambda v: v["foco"] == "Animar el borde de la portada",
                              "el foco en «Animar el borde de la portada»", 40)
        self.assertTrue(v["animar"])
        self.sesion.pulsar(ESPACIO)
        self.esperar(lambda v: v["animar"] is False, "el interruptor apagado")
        arnes.esperar(lambda: self.hogar.ajustes_leer().get("animarPortada") is False, 10, 0.2, "el ajuste guardado")
        self.sesion.guardar_vista("ajustes-teclas.png")
        self.sesion.pulsar(ESCAPE)
        self.esperar(lambda v: v["rockola"] and not v["ajustes"], "la rockola otra vez")


if __name__ == "__main__":
    unittest.main()
