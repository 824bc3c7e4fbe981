"""A cabinet's keys go where the guest looks, in the real program against the fake account
server, with keys only: after the Wi-Fi dialog and the quick controls close, Enter plays the
chosen song instead of opening them again; while a server advertisement shows, ↓ and Enter
do nothing (no confirmation waits under it); the arrows scroll the ranking to its last place;
in the operator panel Enter toggles a switch and the focus stays on the control used, the
history's plays read to their end with ↓ from the period, which only ← → change, and the
device sessions read to their end with ↓ from their tab."""
import time
import unittest

import arnes
from arnes import ABAJO, ARRIBA, DERECHA, ENTER, ESCAPE, TAB

pantalla = arnes.pantalla_compartida()

VISTA = arnes.guion_rockola("""
const d = document.querySelector('[role=alertdialog], [role=dialog]');
const op = document.querySelector('.op-ranking');
const visible = (n, caja) => { const r = n.getBoundingClientRect(); return r.top >= caja.top - 0.5 && r.bottom <= caja.bottom + 0.5; };
return {
  dialogo: d && (((d.querySelector('h2') || {}).textContent || '').trim() || d.getAttribute('aria-label')),
  detalle: d && d.textContent,
  foco: a === kv ? 'rockola' : a === anuncio && anuncio ? 'anuncio' : a && (a.getAttribute('aria-label') || a.textContent.trim()),
  ranking: op && (() => {
    const lugares = [...op.querySelectorAll('li')];
    const caja = op.getBoundingClientRect();
    return {lugares: lugares.length, ultimo: lugares.length ? lugares[lugares.length - 1].textContent : null,
            ultimoVisible: lugares.length > 0 && visible(lugares[lugares.length - 1], caja),
            primeroVisible: lugares.length > 0 && visible(lugares[0], caja)};
  })()};
""")

PANEL = """const p = document.querySelector('#panel-bar');
  if (!p) return null;
  const a = document.activeElement;
  const interruptor = (n) => [...p.querySelectorAll('[role=switch]')].find((s) => s.closest('label').textContent.includes(n));
  return {cargando: !!p.querySelector('.bar-girando'), aviso: ((p.querySelector('.bar-aviso') || {}).textContent || '').trim() || null,
          foco: a === p ? 'panel' : a && ((a.closest('label') || a).textContent.trim()),
          anillo: !!a && a.matches(':focus-visible'),
          mantenimiento: !!interruptor('Modo de mantenimiento') && interruptor('Modo de mantenimiento').checked};"""

# The panel's history: the period, what has the focus and whether the plays list shows its
# first and last entries.
HISTORIAL = """const p = document.querySelector('#panel-bar');
  if (!p) return null;
  const a = document.activeElement;
  const columna = [...p.querySelectorAll('.bar-columnas > div')]
    .find((c) => (c.querySelector('h3') || {}).textContent === 'Reproducciones');
  const lista = columna && columna.querySelector('ul');
  const visible = (n) => { const r = n.getBoundingClientRect(); const c = lista.getBoundingClientRect();
                           return r.top >= Math.max(c.top, 0) - 0.5 && r.bottom <= Math.min(c.bottom, innerHeight) + 0.5; };
  const filas = lista ? [...lista.querySelectorAll('li')] : [];
  return {cargando: !!p.querySelector('.bar-girando'), periodo: (p.querySelector('select') || {}).value || null,
          foco: a === p ? 'panel' : a && (a.getAttribute('aria-label') || (a.closest('label') || a).textContent.trim()),
          filas: filas.length, primera: filas.length > 0 && visible(filas[0]),
          ultima: filas.length > 0 && visible(filas[filas.length - 1])};"""

# The panel's device sessions: what has the focus and whether the list shows its first and
# last sessions.
EQUIPOS = """const p = document.querySelector('#panel-bar');
  if (!p) return null;
  const a = document.activeElement;
  const lista = p.querySelector('.bar-equipos');
  const visible = (n) => { const r = n.getBoundingClientRect(); const c = lista.getBoundingClientRect();
                           return r.top >= Math.max(c.top, 0) - 0.5 && r.bottom <= Math.min(c.bottom, innerHeight) + 0.5; };
  const filas = lista ? [...lista.querySelectorAll('li')] : [];
  return {cargando: !!p.querySelector('.bar-girando'),
          foco: a === p ? 'panel' : a && (a.getAttribute('aria-label') || (a.closest('label') || a).textContent.trim()),
          filas: filas.length, primera: filas.length > 0 && visible(filas[0]),
          ultima: filas.length > 0 && visible(filas[filas.length - 1])};"""

# The ranking the account server answers: more places than its box shows.
LUGARES = 20
# The account's device sessions: more than the window shows.
EQUIPOS_CUENTA = 14


class TeclasDelGabinete(unittest.TestCase):
    def setUp(self):
        self.falsa = arnes.CuentaFalsa()
        self.addCleanup(self.falsa.cerrar)
        self.mudo = arnes.ServidorMudo()
        self.addCleanup(self.mudo.cerrar)
        # An advertisement before every start but the first; its image never loads, so it
        # shows its whole 5 seconds.
        self.falsa.sembrar(
            catalogo={"n": 6, "videos": 0, "segundos": 60},
            anuncios={"cada": 1, "anuncios": [{"url": f"https://127.0.0.1:{self.mudo.puerto}/promo.png",
                                               "duracion": 5, "titulo": "Promo de la casa"}]},
            historial=[{"usuario": "bar", "pista": f"Éxito {n:02d}"} for n in range(1, LUGARES + 1)])
        self.hogar = arnes.Hogar()
        self.addCleanup(self.hogar.borrar)
        self.hogar.nmcli_falso({"radio": "enabled", "actual": "Bar La Esquina", "redes": [
            {"ssid": "Bar La Esquina", "bssid": "AA:BB:CC:00:00:01", "senal": 80, "seguridad": "WPA2"}]})
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, rol="bar", cobrarCredito=False, volumen=0.3))
        self.sesion = arnes.abrir(pantalla, self.hogar, "#pantalla-cantarel", 60, "la rockola")
        self.addCleanup(self.sesion.cerrar)
        self.esperar(lambda v: v["elegida"] is not None, "la lista de la rockola", 90)
        arnes.ventana_tamano(pantalla, self.sesion, 1280, 820)

    def vista(self):
        return self.sesion.ejecutar(VISTA)

    def esperar(self, condicion, que, limite=30):
        return arnes.esperar_estado(self.vista, condicion, limite, 0.1, que)

    def abrir_panel(self, guion):
        """Opens the operator panel from the settings screen and waits until it has loaded with
        the focus on its first tab; returns the reader of `guion` on it."""
        s = self.sesion
        arnes.centro_abrir(s, "operacion")
        self.assertTrue(s.clic_boton("Abrir panel del bar"))
        leer = lambda: s.ejecutar(guion)  # noqa: E731
        arnes.esperar_estado(leer, lambda p: not p["cargando"] and p["foco"] == "Resumen", 30, 0.1, "el panel cargado")
        return leer

    def pulsar_hasta(self, tecla, condicion, que, veces=40, leer=None):
        """Presses `tecla` until `condicion` holds on what `leer` answers (the view)."""
        return arnes.pulsar_hasta(self.sesion, tecla, leer or self.vista, condicion, que, veces)

    def abrir_con_tab(self, boton, titulo):
        """Reaches a header button with Tab and opens its panel with Enter."""
        self.pulsar_hasta(TAB, lambda v: v["foco"] == boton, f"el foco en «{boton}»")
        self.sesion.pulsar(ENTER)
        self.esperar(lambda v: v["dialogo"] == titulo, f"«{titulo}» abierto")

    def test_solo_con_teclas(self):
        s = self.sesion
        # Wi-Fi: opened from its button, closed with Escape; the focus is the jukebox's again,
        # so ↓ and Enter ask to play the next song.
        self.abrir_con_tab("Redes Wi-Fi del dispositivo", "Wi-Fi")
        # Its close button keeps the focus while the networks load, and after.
        self.esperar(lambda v: v["foco"] == "Cerrar redes Wi-Fi" and "Bar La Esquina" in v["detalle"],
                     "las redes con el foco en «Cerrar»")
        s.pulsar(ESCAPE)
        self.esperar(lambda v: v["dialogo"] is None and v["foco"] == "rockola", "el Wi-Fi cerrado")
        s.pulsar(ABAJO)
        self.esperar(lambda v: v["seleccion"] == 1, "la segunda fila")
        s.pulsar(ENTER)
        v = self.esperar(lambda v: v["dialogo"] is not None, "un diálogo")
        self.assertEqual(v["dialogo"], "Reproducir canción")
        s.pulsar(ESCAPE)
        self.esperar(lambda v: v["dialogo"] is None and v["foco"] == "rockola", "la confirmación cerrada")

        # Quick controls: closed with the accept key on their close button; the next Enter
        # plays the chosen song.
        self.abrir_con_tab("Controles rápidos", "Controles rápidos")
        self.esperar(lambda v: v["foco"] == "Cerrar controles rápidos", "el foco en el botón de cerrar")
        s.pulsar(ENTER)
        self.esperar(lambda v: v["dialogo"] is None and v["foco"] == "rockola", "los controles cerrados")
        primera = self.vista()["elegida"]
        s.pulsar(ENTER)
        v = self.esperar(lambda v: v["dialogo"] is not None, "un diálogo")
        self.assertEqual(v["dialogo"], "Reproducir canción")
        self.assertIn(primera, v["detalle"])
        s.pulsar(DERECHA)
        self.esperar(lambda v: v["foco"] == "Sí, reproducir", "el foco en «Sí, reproducir»")
        s.pulsar(ENTER)
        self.esperar(lambda v: v["pie"] == primera and not v["pausado"] and v["tiempo"] > 0.3,
                     f"«{primera}» sonando")

        # The next start waits for the server's advertisement; meanwhile ↓ and Enter do nothing.
        s.pulsar(ABAJO)
        v = self.esperar(lambda v: v["seleccion"] == 2, "la tercera fila")
        segunda = v["elegida"]
        s.pulsar(ENTER)
        self.esperar(lambda v: v["dialogo"] == "Reproducir canción", "la confirmación")
        s.pulsar(DERECHA)
        self.esperar(lambda v: v["foco"] == "Sí, reproducir", "el foco en «Sí, reproducir»")
        s.pulsar(ENTER)
        v = self.esperar(lambda v: v["anuncio"] == "Promo de la casa", "el anuncio en pantalla")
        self.assertEqual(v["foco"], "anuncio")
        s.pulsar(ABAJO, ENTER)
        self.sesion.guardar_vista("teclas-anuncio.png")
        v = self.vista()
        self.assertEqual((v["seleccion"], v["dialogo"]), (2, None))
        v = self.esperar(lambda v: v["anuncio"] is None, "el anuncio terminado", 20)
        self.assertEqual(v["foco"], "rockola")
        v = self.esperar(lambda v: v["pie"] == segunda and not v["pausado"], f"«{segunda}» sonando")
        time.sleep(1)
        v = self.vista()
        self.assertEqual((v["seleccion"], v["dialogo"]), (2, None))

        # The ranking: the arrows scroll it to its last place, then R closes it.
        s.pulsar("r")
        v = self.esperar(lambda v: v["ranking"] and v["ranking"]["lugares"] == LUGARES, "el ranking del servidor")
        self.assertEqual(v["foco"], "Cerrar diálogo")
        self.assertFalse(v["ranking"]["ultimoVisible"], "el ranking cabe entero: no prueba nada")
        v = self.pulsar_hasta(ABAJO, lambda v: v["ranking"]["ultimoVisible"], "el último lugar a la vista", 15)
        self.assertEqual(v["ranking"]["ultimo"], f"{LUGARES}Éxito {LUGARES}1 vez")
        self.assertFalse(v["ranking"]["primeroVisible"])
        self.sesion.guardar_vista("teclas-ranking-final.png")
        s.pulsar("r")
        self.esperar(lambda v: v["dialogo"] is None and v["foco"] == "rockola", "el ranking cerrado")

        # The operator panel: Enter toggles a switch without sending the form; after the
        # save the focus is still on its button.
        panel = self.abrir_panel(PANEL)
        self.pulsar_hasta(DERECHA, lambda p: p["foco"] == "Control del bar", "la pestaña del control", 6, panel)
        s.pulsar(ENTER)
        self.pulsar_hasta(ABAJO, lambda p: p["foco"].startswith("Modo de mantenimiento"), "el interruptor", 6, panel)
        self.assertFalse(panel()["mantenimiento"])
        s.pulsar(ENTER)
        p = arnes.esperar_estado(panel, lambda p: p["mantenimiento"], 10, 0.1, "el interruptor encendido")
        self.assertTrue(p["foco"].startswith("Modo de mantenimiento"))
        guardados = lambda: [r for r in self.falsa.registro("/api/cantarel/control") if r["metodo"] == "POST"]  # noqa: E731
        self.assertEqual(guardados(), [])
        self.pulsar_hasta(ABAJO, lambda p: p["foco"] == "Guardar configuración del bar", "el botón de guardar", 6, panel)
        s.pulsar(ENTER)
        p = arnes.esperar_estado(panel, lambda p: p["aviso"] == "Configuración del bar guardada en Ondal.", 30, 0.1,
                                 "la configuración guardada")
        self.assertEqual((p["foco"], p["anillo"]), ("Guardar configuración del bar", True))
        self.assertEqual(len(guardados()), 1)
        self.assertTrue(self.falsa.cuenta()["mantenimiento"])

    def test_el_historial_del_panel_se_lee_con_flechas(self):
        s = self.sesion
        historial = self.abrir_panel(HISTORIAL)
        self.pulsar_hasta(DERECHA, lambda h: h["foco"] == "Historial", "la pestaña del historial", 6, historial)
        s.pulsar(ENTER)
        self.pulsar_hasta(ABAJO, lambda h: h["foco"].startswith("Periodo del historial"), "el periodo", 4, historial)
        h = arnes.esperar_estado(historial, lambda h: h["filas"] == LUGARES, 10, 0.1, "las reproducciones")
        self.assertEqual(h["periodo"], "30")
        self.assertFalse(h["ultima"], "la lista cabe entera: no prueba nada")
        pedidos = len(self.falsa.registro("/api/cantarel/historial"))
        # ↓ goes into the plays and reads them to the last; the period stays as it was.
        s.pulsar(ABAJO)
        h = arnes.esperar_estado(historial, lambda h: h["foco"] == "Reproducciones", 5, 0.1, "el foco en la lista")
        self.assertEqual(h["periodo"], "30")
        h = self.pulsar_hasta(ABAJO, lambda h: h["ultima"], "la última reproducción a la vista", 15, historial)
        self.assertFalse(h["primera"])
        self.assertEqual((h["foco"], h["periodo"]), ("Reproducciones", "30"))
        self.sesion.guardar_vista("panel-historial-final.png")
        # ↑ reads back to the first and returns to the period, still unchanged.
        h = self.pulsar_hasta(ARRIBA, lambda h: h["foco"].startswith("Periodo del historial"), "el periodo otra vez",
                              15, historial)
        self.assertTrue(h["primera"])
        self.assertEqual(h["periodo"], "30")
        self.assertEqual(len(self.falsa.registro("/api/cantarel/historial")), pedidos)
        # → on the period changes it, and the history loads again.
        s.pulsar(DERECHA)
        h = arnes.esperar_estado(historial, lambda h: h["periodo"] != "30" and not h["cargando"], 10, 0.1,
                                 "otro periodo")
        self.assertEqual(h["periodo"], "90")
        arnes.esperar(lambda: len(self.falsa.registro("/api/cantarel/historial")) > pedidos, 10, 0.1,
                      "el historial pedido otra vez")

    def test_los_equipos_del_panel_se_leen_con_flechas(self):
        s = self.sesion
        for n in range(1, EQUIPOS_CUENTA + 1):
            self.falsa.api("POST", "/api/cantarel/equipos/registrar",
                           {"token": "token-bar", "equipo_id": f"equipo-{n:02d}", "nombre": f"Rockola {n:02d}",
                            "so": "linux"})
        equipos = self.abrir_panel(EQUIPOS)
        self.pulsar_hasta(DERECHA, lambda e: e["foco"] == "Equipos y sesiones", "la pestaña de los equipos", 8, equipos)
        s.pulsar(ENTER)
        e = arnes.esperar_estado(equipos, lambda e: e["filas"] >= EQUIPOS_CUENTA, 10, 0.1, "las sesiones")
        self.assertFalse(e["ultima"], "la lista cabe entera: no prueba nada")
        # ↓ goes into the sessions and reads them to the last; ↑ back to the first.
        s.pulsar(ABAJO)
        arnes.esperar_estado(equipos, lambda e: e["foco"] == "Sesiones de los equipos", 5, 0.1, "el foco en la lista")
        e = self.pulsar_hasta(ABAJO, lambda e: e["ultima"], "la última sesión a la vista", 20, equipos)
        self.assertFalse(e["primera"])
        self.assertEqual(e["foco"], "Sesiones de los equipos")
        self.sesion.guardar_vista("panel-equipos-final.png")
        e = self.pulsar_hasta(ARRIBA, lambda e: e["primera"], "la primera sesión otra vez", 20, equipos)
        self.assertEqual(e["foco"], "Sesiones de los equipos")


if __name__ == "__main__":
    unittest.main()
