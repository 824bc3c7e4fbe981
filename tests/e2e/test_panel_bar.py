"""The operator panel in the real program against the fake account server: opened from the
settings, it redeems a voucher (the jukebox's badge shows the new balance), blocks and unblocks
a title with keys alone, saves the bar's message and the maintenance mode (the status chip
follows), and sends "Siguiente" to this jukebox, which skips the playing track on its next
heartbeat; legible and unclipped at 1280 x 820 and 1920 x 1080. A coin registered here whose
reply is lost is said as unknown, and the balance is read again from the server."""
import atexit
import unittest

import arnes
from arnes import ABAJO, DERECHA, ENTER, TAB

# Room for a 1920 x 1080 window with its frame.
pantalla = arnes.Pantalla("1960x1200x24")
atexit.register(pantalla.cerrar)

REPRODUCTOR = """const r = window.__rkReproductor;
  if (!r || !document.querySelector('#pantalla-cantarel')) return null;
  const e = r.estado();
  return {cola: e.cola.map((p) => p.titulo), actual: e.actual && e.actual.titulo, sonando: e.sonando,
          preparando: e.preparando, filas: document.querySelectorAll('.kv-fila').length,
          dialogo: (document.querySelector('[role=alertdialog] h2') || {}).textContent || null};"""

PANEL = """const p = document.querySelector('#panel-bar');
  if (!p) return null;
  const texto = (s) => { const e = p.querySelector(s); return e ? e.textContent.trim() : null; };
  return {estado: texto('.bar-estado'), error: texto('.bar-error'), aviso: texto('.bar-aviso'),
          cifras: texto('.bar-estadisticas'), cargando: !!p.querySelector('.bar-girando'),
          foco: document.activeElement && document.activeElement.textContent.trim(),
          campo: document.activeElement && document.activeElement.placeholder || null,
          bloqueadas: Array.from(p.querySelectorAll('.bar-bloqueadas .bar-lista-texto')).map((e) => e.textContent),
          texto: p.textContent};"""

# Whatever is cut: an element wider than the window or reaching past its right edge, or text
# that overflows its own box (the ranking's titles end in an ellipsis by design).
RECORTES = """const p = document.querySelector('#panel-bar');
  const malos = [];
  for (const e of p.querySelectorAll('*')) {
    const r = e.getBoundingClientRect();
    if (r.width === 0) continue;
    if (r.right > innerWidth + 1 || r.left < -1) malos.push(e.className || e.tagName);
    else if (e !== p && !e.classList.contains('bar-ranking-pista') && e.scrollWidth > e.clientWidth + 1
             && getComputedStyle(e).overflowX !== 'visible') malos.push('desborda ' + (e.className || e.tagName));
  }
  return {malos, ancho: p.scrollWidth, visible: p.clientWidth,
          letra: parseFloat(getComputedStyle(p.querySelector('.bar-card p, .bar-card span')).fontSize)};"""


class PanelDelBar(unittest.TestCase):
    def setUp(self):
        self.falsa = arnes.CuentaFalsa()
        self.falsa.sembrar(catalogo={"n": 4, "segundos": 240},
                           cuentas=[{"usuario": "bar", "nombre": "Bar La Esquina", "rol": "admin"}],
                           folios=[{"codigo": "FOLIO-E2E", "creditos": 25}])
        self.pistas = [p["title"] for p in self.falsa.control("GET", "/catalogo")]
        self.hogar = arnes.Hogar()
        # No charge per play: the tracks play without the credit command. The footer's badge
        # shows the balance alone.
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, rol="admin", cobrarCredito=False, volumen=0.5))

    def tearDown(self):
        self.falsa.cerrar()
        self.hogar.borrar()

    def reproductor(self):
        return self.sesion.ejecutar(REPRODUCTOR)

    def panel(self):
        return self.sesion.ejecutar(PANEL)

    def esperar_panel(self, condicion, que, limite=30):
        return arnes.esperar_estado(self.panel, condicion, limite, 0.1, que)

    def boton(self, texto):
        self.assertTrue(self.sesion.clic_boton(texto), f"sin el botón «{texto}»")

    def test_panel_del_bar(self):
        self.sesion = arnes.Sesion(pantalla, self.hogar, arnes.PROGRAMA)
        s = self.sesion
        try:
            arnes.esperar_estado(self.reproductor, lambda e: e["filas"] >= 4, 60, 0.1, "la rockola del servidor")
            arnes.esperar(lambda: self.falsa.control("GET", "/estado")["sesiones"], 30, 0.2,
                          "el equipo registrado en el servidor")
            equipo = s.invocar("equipo_estado")["value"]["sesion"]

            # A guest plays the first track and queues the second, with keys.
            s.pulsar(ENTER)
            arnes.esperar_estado(self.reproductor, lambda e: e["dialogo"] == "Reproducir canción", 20, 0.1,
                                 "la confirmación")
            s.pulsar(TAB, ENTER)
            arnes.esperar_estado(self.reproductor, lambda e: e["sonando"] and not e["preparando"], 30, 0.1,
                                 "la primera sonando")
            s.pulsar(ABAJO, "q")
            arnes.esperar_estado(self.reproductor, lambda e: e["dialogo"] == "Añadir a la cola", 20, 0.1,
                                 "la confirmación de la cola")
            s.pulsar(TAB, ENTER)
            antes = arnes.esperar_estado(self.reproductor, lambda e: e["dialogo"] is None and len(e["cola"]) == 2,
                                         20, 0.1, "dos en la cola")
            self.assertEqual(antes["actual"], self.pistas[0])

            # The panel, from the settings' button.
            arnes.centro_abrir(s, "operacion")
            self.boton("Abrir panel del bar")
            p = self.esperar_panel(lambda p: p and p["estado"] == "Cuenta operativa" and not p["cargando"],
                                   "el panel cargado")
            self.assertIsNone(p["error"])
            self.assertIn("Saldo disponible100créditos", p["cifras"])
            self.assertIn("Equipos conectados1de 1 sesión", p["cifras"])
            self.assertIn("Bar La Esquina", p["texto"])
            self.assertEqual(p["foco"], "Resumen")

            for ancho, alto in ((1280, 820), (1920, 1080)):
                arnes.ventana_tamano(pantalla, s, ancho, alto)
                r = s.ejecutar(RECORTES)
                self.assertEqual(r["malos"], [], f"{ancho} x {alto}")
                self.assertLessEqual(r["ancho"], r["visible"])
                self.assertGreaterEqual(r["letra"], 15)
                arnes.ventana_captura(pantalla, f"panel-bar-{ancho}x{alto}.png")
            arnes.ventana_tamano(pantalla, s, 1280, 820)

            # A voucher seeded on the server: the balance rises in the panel and in the jukebox.
            s.teclas(s.buscar("#panel-bar input[placeholder='Escribe el código de tu folio']"), "  FOLIO-E2E ")
            self.boton("Canjear folio")
            p = self.esperar_panel(lambda p: p["aviso"] == "Folio canjeado: +25 créditos.", "el folio canjeado")
            self.assertIn("Saldo disponible125créditos", p["cifras"])
            self.assertEqual(self.falsa.cuenta()["creditos"], 125)
            self.assertEqual(s.ejecutar("return document.querySelector('.kv-estado .kv-marca').textContent"),
                             "125 créditos")

            # "Siguiente" to this jukebox, chosen by default: its next heartbeat skips the track.
            self.boton("Siguiente")
            self.esperar_panel(lambda p: p["aviso"] == "Comando enviado al equipo seleccionado. "
                               "Lo recibirá en su próximo latido.", "el comando enviado")
            self.assertEqual(self.falsa.registro("/api/cantarel/equipos/comando")[0]["json"]["sesion"], equipo)
            arnes.esperar_estado(self.reproductor, lambda e: e["actual"] == self.pistas[1], 70, 0.2,
                                 "la segunda canción tras el latido")

            # Block and unblock a title with arrows, typing and Enter alone.
            s.ejecutar("document.querySelector('.bar-tab').focus()")
            s.pulsar(DERECHA, DERECHA, DERECHA)
            self.esperar_panel(lambda p: p["foco"] == "Canciones bloqueadas", "el foco en la pestaña")
            s.pulsar(ENTER, ABAJO)
            self.esperar_panel(lambda p: p["campo"] == "Escribe el título exacto", "el campo del título")
            s.pulsar(*"Tema vetado", ENTER)
            self.esperar_panel(lambda p: p["bloqueadas"] == ["Tema vetado"], "la canción bloqueada")
            self.assertEqual([b["title"] for b in self.falsa.cuenta()["bloqueadas"]], ["Tema vetado"])
            s.pulsar(ABAJO)
            self.esperar_panel(lambda p: p["foco"] == "Desbloquear", "el foco en «Desbloquear»")
            s.pulsar(ENTER)
            self.esperar_panel(lambda p: p["aviso"] == "Canción desbloqueada." and p["bloqueadas"] == [],
                               "la canción desbloqueada")
            self.assertEqual(self.falsa.cuenta()["bloqueadas"], [])

            # The bar's message and the maintenance mode; the status chip follows the answer.
            self.boton("Control del bar")
            s.teclas(s.buscar("#panel-bar textarea"), "Hoy 2×1 en cubetas")
            s.ejecutar("""for (const t of ['Mostrar anuncio en la cantarel', 'Modo de mantenimiento'])
                            document.querySelector(`#panel-bar [role=switch][aria-label="${t}"]`).click();""")
            self.boton("Guardar configuración del bar")
            self.esperar_panel(lambda p: p["estado"] == "En mantenimiento"
                               and p["aviso"] == "Configuración del bar guardada en Ondal.", "el bar en mantenimiento")
            c = self.falsa.cuenta()
            self.assertEqual((c["anuncio"], c["anuncioActivo"], c["mantenimiento"]), ("Hoy 2×1 en cubetas", True, True))
            s.ejecutar("""document.querySelector('#panel-bar [role=switch][aria-label="Modo de mantenimiento"]').click();""")
            self.boton("Guardar configuración del bar")
            self.esperar_panel(lambda p: p["estado"] == "Cuenta operativa", "el bar operativo de nuevo")
            self.assertFalse(self.falsa.cuenta()["mantenimiento"])

            # Back to the settings.
            self.boton("Volver a ajustes")
            s.esperar_script("return !!document.querySelector('#vista-ajustes') && !document.querySelector('#panel-bar')",
                             10, "el Centro de control")
        finally:
            s.cerrar()

    def test_moneda_sin_respuesta_dice_que_no_se_sabe_y_lee_el_saldo(self):
        """The server adds the coin and drops the connection before its reply: the panel does
        not say it failed, and its figure catches up with the server's."""
        self.sesion = arnes.abrir(pantalla, self.hogar, "#pantalla-cantarel", 60, "la rockola")
        s = self.sesion
        try:
            arnes.esperar_estado(self.reproductor, lambda e: e["filas"] >= 4, 60, 0.1, "la rockola del servidor")
            arnes.centro_abrir(s, "operacion")
            self.boton("Abrir panel del bar")
            p = self.esperar_panel(lambda p: p and p["estado"] == "Cuenta operativa" and not p["cargando"],
                                   "el panel cargado")
            self.assertIn("Saldo disponible100créditos", p["cifras"])
            self.falsa.regla(ruta="/api/cantarel/monedas", aplicar_y_soltar=True)
            self.boton("Registrar moneda")
            p = self.esperar_panel(lambda p: p["error"] and "El saldo en el servidor" in p["error"],
                                   "el saldo leído otra vez")
            self.assertTrue(p["error"].startswith("No se sabe si la moneda se registró: el servidor no respondió."),
                            p["error"])
            self.assertNotIn("No se pudo conectar", p["error"])
            self.assertIn("104 créditos", p["error"])
            self.assertIn("Saldo disponible104créditos", p["cifras"])
            self.assertEqual(self.falsa.cuenta()["creditos"], 104)
            self.assertEqual(len(self.falsa.registro("/api/cantarel/monedas")), 1)
            self.assertEqual(s.ejecutar("return document.querySelector('.kv-estado .kv-marca').textContent"),
                             "104 créditos")
        finally:
            s.cerrar()


if __name__ == "__main__":
    unittest.main()
