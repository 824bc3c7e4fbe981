"""Video calls in headless Chromium, which has peer connections (the desktop's web view does
not): the call screens on a page of their own, served by the fake account server on the same
origin as its call service and signalling, fake camera and microphone, loopback alone.
Three accounts meet in one call and the host ends it for everybody."""
import base64
import os
import shutil
import time
import unittest

import arnes
import chromium

TEXTO_FIN = "El anfitrión terminó la llamada."

# Remote tiles whose video plays: size known, time advancing, both tracks live.
REMOTOS = """
return [...document.querySelectorAll('.vc-rejilla [data-peer]')].map((m) => {
  const v = m.querySelector('video');
  const s = v && v.srcObject;
  return {peer: m.dataset.peer, ancho: v ? v.videoWidth : 0, tiempo: v ? v.currentTime : 0,
          oculto: !v || v.hidden,
          pistas: s ? s.getTracks().filter((t) => t.readyState === 'live').map((t) => t.kind).sort() : []};
});"""


def setUpModule():
    if os.geteuid() != 0:
        raise unittest.SkipTest("la red propia de la prueba (sólo loopback) necesita root, como en CI")
    chromium.red_solo_loopback()


class LlamadaDeTres(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pagina, cls.pagina_temporal = chromium.pagina_con_pruebas()
        cls.falsa = arnes.CuentaFalsa("--pagina", cls.pagina)
        cls.controlador = chromium.Controlador()
        cls.sesiones = []

    @classmethod
    def tearDownClass(cls):
        for s in cls.sesiones:
            s.cerrar()
        cls.controlador.cerrar()
        cls.falsa.cerrar()
        if cls.pagina_temporal:
            shutil.rmtree(cls.pagina, ignore_errors=True)

    def cuenta(self, usuario):
        """The account the fake gives to a page that sends no token."""
        self.falsa.control("POST", "/navegador", {"usuario": usuario})

    def abrir(self):
        s = chromium.SesionChromium(self.controlador)
        self.sesiones.append(s)
        s.ir(self.falsa.base + "/pruebas-e2e/videollamadas.html")
        s.clic(s.boton("Videollamadas"))
        s.esperar_script("return !!document.querySelector('[role=dialog][aria-label=Videollamadas]')",
                         que="el hub")
        return s

    def entrar(self, s, boton):
        s.esperar_script("return !!document.querySelector('[aria-label=\"Sala de espera\"]')", que="la sala")
        s.clic(s.boton(boton))
        s.esperar_script(
            "return !!document.querySelector('[aria-label=Videollamada][data-estado=\"en-llamada\"]')",
            limite=30, que="en-llamada")

    def esperar_remotos(self, s, n):
        """n remote tiles with audio and video live and the video advancing."""
        def listos():
            r = s.ejecutar(REMOTOS)
            if len(r) == n and all(x["ancho"] > 0 and x["tiempo"] > 0 and not x["oculto"]
                                   and x["pistas"] == ["audio", "video"] for x in r):
                return r
            return None
        antes = arnes.esperar(listos, 45, 0.3, f"{n} participantes con video")
        time.sleep(1.5)
        despues = {x["peer"]: x["tiempo"] for x in s.ejecutar(REMOTOS)}
        for x in antes:
            self.assertGreater(despues[x["peer"]], x["tiempo"], "el video remoto no avanza")
        return antes

    def pulsar_control(self, s, nombre):
        """Clicks a button of the bottom bar, which hides 5 s after the last pointer move: on a
        loaded machine it may hide between the move and the click, so move and try again."""
        for intento in range(5):
            s.ejecutar("document.querySelector('.vc-llamada').dispatchEvent("
                       "new PointerEvent('pointermove', {bubbles: true}))")
            s.esperar_script("return !document.querySelector('.vc-llamada.sin-controles')",
                             que="la barra de la llamada a la vista")
            try:
                return s.clic(s.boton(nombre))
            except arnes.ErrorWebDriver as e:
                if "intercepted" not in str(e) or intento == 4:
                    raise

    def captura(self, s, nombre):
        os.makedirs(arnes.ARTEFACTOS, exist_ok=True)
        with open(os.path.join(arnes.ARTEFACTOS, nombre), "wb") as f:
            f.write(base64.b64decode(s._pedir("GET", "/screenshot", sesion=True)))

    def test_dos_se_ven_entra_un_tercero_y_el_anfitrion_termina_para_todos(self):
        self.cuenta("bar")
        a = self.abrir()
        a.escribir('input[aria-label="Nombre de la llamada"]', "Brindis")
        a.clic(a.boton("Crear videollamada"))
        a.esperar_script("return !!document.querySelector('.vc-codigo')", que="el código")
        codigo = a.ejecutar("return document.querySelector('.vc-codigo').textContent")
        self.assertRegex(codigo, r"^\d{3}-\d{3}-\d{3}$")
        self.entrar(a, "Comenzar")
        self.assertEqual(a.ejecutar("return document.querySelector('.vc-estado').textContent"),
                         "Esperando a los demás…")

        self.cuenta("admin")
        b = self.abrir()
        b.escribir('input[aria-label="Código de la llamada"]', codigo.replace("-", ""))
        b.clic(b.boton("Unirme"))
        self.entrar(b, "Entrar a la llamada")
        self.esperar_remotos(a, 1)
        self.esperar_remotos(b, 1)
        self.assertRegex(a.ejecutar("return document.querySelector('.vc-estado').textContent"), r"^\d+:\d\d$")

        self.cuenta("empleado")
        c = self.abrir()
        c.escribir('input[aria-label="Código de la llamada"]', codigo)
        c.clic(c.boton("Unirme"))
        self.entrar(c, "Entrar a la llamada")
        for s in (a, b, c):
            self.esperar_remotos(s, 2)
        a.ejecutar("document.querySelector('.vc-llamada').dispatchEvent("
                   "new PointerEvent('pointermove', {bubbles: true}))")
        self.captura(a, "videollamada-tres.png")

        self.cuenta("bar")
        self.pulsar_control(a, "Salir de la llamada")
        a.clic(a.boton("Terminar para todos"))
        a.esperar_script("return !document.querySelector('.vc-llamada') && "
                         "!!document.querySelector('[role=dialog][aria-label=Videollamadas]')", que="el hub de A")
        for s in (b, c):
            aviso = s.esperar_script(
                "const a = document.querySelector('.vc-hub [role=alert]'); return a && a.textContent",
                que="el aviso del fin")
            self.assertEqual(aviso, TEXTO_FIN)
            self.assertIsNone(s.ejecutar("return document.querySelector('.vc-llamada')"))
        llamadas = self.falsa.control("GET", "/senal")["llamadas"]
        self.assertEqual(len(llamadas), 1)
        self.assertTrue(llamadas[0]["terminada"])
        self.assertEqual(sorted(p["usuario"] for p in llamadas[0]["participantes"]), ["admin", "bar", "empleado"])


if __name__ == "__main__":
    unittest.main()
