"""The operator's dialogs of the jukebox in the real program, against the fake account server
and a fake systemctl first on PATH: power-off from its key (said in Spanish when the system
cannot be asked, the exact text in the log), the reset that zeroes the balance and empties the
queue (also while the next song waits on a slow charge), a copy of a server track saved through
the native save dialog with progress, the ranking of the account, a coin that counts whatever
dialog is open, one whose reply comes after the reset without the balance the reset replaced,
and the open coin history catching up with a coin. Every dialog is driven with the arrows and
Enter."""
import json
import os
import re
import shutil
import time
import unittest
import urllib.parse

import arnes
from arnes import ABAJO, DERECHA, ENTER

pantalla = arnes.pantalla_compartida()

VISTA = arnes.guion_rockola("""
const op = document.querySelector('.op-modal');
const conf = document.querySelector('.em-confirmar');
let foco = null;
if (a && op && op.contains(a)) foco = a.getAttribute('aria-label') || (a.closest('label') || a).textContent.trim();
if (a && conf && conf.contains(a)) foco = a.textContent.trim();
return {
  dialogo: op && op.querySelector('h2').textContent, confirmar: conf && conf.querySelector('h2').textContent,
  foco, marcada: a && a.type === 'checkbox' ? a.checked : null,
  error: op && (op.querySelector('.op-error') || {}).textContent || null,
  ranking: op ? [...op.querySelectorAll('.op-ranking li')].map((li) => li.textContent) : [],
  historial: op && op.querySelector('.op-estadisticas') && {
    saldo: op.querySelector('.op-estadisticas b').textContent,
    entradas: [...op.querySelectorAll('.op-historial .op-cantidad')].map((b) => b.textContent)},
  progresos: window.__progresos || [],
  actual: e && e.actual && e.actual.titulo, preparando: !!(e && e.preparando), sonando: !!(m && !m.paused),
  fallo: e && e.error};
""")

# Every text the save's progress line shows, as it changes.
VIGILAR_PROGRESO = """
window.__progresos = [];
setInterval(() => {
  const p = document.querySelector('.op-progreso span');
  if (p && window.__progresos[window.__progresos.length - 1] !== p.textContent) window.__progresos.push(p.textContent);
}, 10);
"""

# The text of the passing notice when nothing covers its centre.
AVISO_ENCIMA = """
const a = document.querySelector('.kv-aviso');
if (!a) return null;
const r = a.getBoundingClientRect();
const e = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
return e && a.contains(e) ? a.textContent : null;
"""

UUID = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")


def ventanas():
    return set(pantalla.x("xdotool", "search", "--onlyvisible", "--name", ".", comprobar=False).split())


class Operaciones(unittest.TestCase):
    def setUp(self):
        self.falsa = arnes.CuentaFalsa()
        self.addCleanup(self.falsa.cerrar)
        self.falsa.sembrar(catalogo={"n": 6, "videos": 0, "segundos": 40})
        self.hogar = arnes.Hogar()
        self.addCleanup(self.hogar.borrar)
        self.hogar.config_programa()
        # The program's log: its standard error, the page's console included.
        self.registro = os.path.join(self.hogar.raiz, "programa.log")

    def iniciar(self, asignaciones, **ajustes):
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, **{
            "rol": "bar", "cobrarCredito": False, "volumen": 0.3, "teclado": {"asignaciones": asignaciones},
            **ajustes}))
        self.sesion = arnes.abrir(pantalla, self.hogar, "#pantalla-cantarel", 60, "la rockola", registro=self.registro)
        self.addCleanup(self.sesion.cerrar)
        self.esperar(lambda v: v["elegida"] is not None, "la lista de la rockola", 90)
        self.sesion.ejecutar(arnes.OBSERVAR_AVISOS + VIGILAR_PROGRESO)
        arnes.ventana_tamano(pantalla, self.sesion, 1280, 820)

    def vista(self):
        return self.sesion.ejecutar(VISTA)

    def esperar(self, condicion, que, limite=30):
        return arnes.esperar_estado(self.vista, condicion, limite, 0.1, que)

    def abrir(self, tecla, titulo):
        """Opens a dialog with its key: the focus starts on its close button."""
        self.sesion.pulsar(tecla)
        return self.esperar(lambda v: v["dialogo"] == titulo and v["foco"] == "Cerrar diálogo", f"«{titulo}»")

    def ir_a(self, foco):
        """→ until the focus is on `foco` (the controls come in order, round the ends)."""
        for _ in range(8):
            if self.vista()["foco"] == foco:
                return
            antes = self.vista()["foco"]
            self.sesion.pulsar(DERECHA)
            self.esperar(lambda v, antes=antes: v["foco"] != antes, "el foco en el siguiente control")
        self.fail(f"el foco nunca llegó a «{foco}»")

    def confirmar_elegida(self, tecla, titulo_dialogo):
        """Asks for the chosen row with a key, → to «Sí, …», Enter; answers its title."""
        titulo = self.vista()["elegida"]
        self.sesion.pulsar(tecla)
        self.esperar(lambda v: v["confirmar"] == titulo_dialogo and v["foco"] == "Cancelar", "la confirmación")
        self.sesion.pulsar(DERECHA)
        self.esperar(lambda v: (v["foco"] or "").startswith("Sí, "), "el foco en «Sí, …»")
        self.sesion.pulsar(ENTER)
        self.esperar(lambda v: v["confirmar"] is None, "la confirmación cerrada")
        return titulo

    def tocar_elegida(self):
        return self.confirmar_elegida(ENTER, "Reproducir canción")

    def encolar_elegida(self):
        return self.confirmar_elegida("q", "Añadir a la cola")

    def cobros(self):
        return [r for r in self.falsa.registro("/api/cantarel/credito") if r["metodo"] == "POST"]

    def test_apagar_con_su_tecla_llega_a_systemctl(self):
        registro = os.path.join(self.hogar.raiz, "systemctl.log")
        self.hogar.falso("systemctl", f'printf "%s\\n" "$*" >> "{registro}"\nexit 0\n')
        ruta = self.hogar.entorno(pantalla.display)["PATH"]
        self.assertEqual(shutil.which("systemctl", path=ruta), os.path.join(self.hogar.bin, "systemctl"),
                         "systemctl falso no es el primero del PATH")
        self.iniciar({"apagar": "Digit7"})
        self.abrir("7", "¿Apagar la computadora?")
        self.ir_a("Cancelar")
        self.ir_a("Sí, apagar computadora")
        self.sesion.guardar_vista("operaciones-apagar.png")
        self.sesion.pulsar(ENTER)
        self.esperar(lambda v: v["dialogo"] is None, "el diálogo cerrado")
        with open(registro) as f:
            self.assertEqual(f.read(), "poweroff\n")

    def test_tras_un_apagado_rechazado_enter_lo_intenta_otra_vez(self):
        """The system refuses the first power-off (systemctl ends with 1): the refusal shows and the
        focus stays on «Sí, apagar computadora», so Enter tries again, and the second one goes
        through. (The focus went to the close button, and Enter closed the dialog.)"""
        registro = os.path.join(self.hogar.raiz, "systemctl.log")
        self.hogar.falso("systemctl", f'printf "%s\\n" "$*" >> "{registro}"\n'
                                      f'[ "$(wc -l < "{registro}")" -ge 2 ]\n')
        self.iniciar({"apagar": "Digit7"})
        self.abrir("7", "¿Apagar la computadora?")
        self.ir_a("Sí, apagar computadora")
        self.sesion.pulsar(ENTER)
        v = self.esperar(lambda v: v["error"], "el apagado rechazado")
        self.assertEqual((v["dialogo"], v["foco"]), ("¿Apagar la computadora?", "Sí, apagar computadora"))
        self.sesion.pulsar(ENTER)
        self.esperar(lambda v: v["dialogo"] is None, "el diálogo cerrado tras el segundo intento")
        with open(registro) as f:
            self.assertEqual(f.read(), "poweroff\npoweroff\n")

    def test_apagar_sin_poder_pedirlo_al_sistema_lo_dice_en_castellano(self):
        # The systemctl first on PATH names an interpreter that does not exist: the system cannot
        # start it, as when the power service is out of reach, and nothing goes past it.
        systemctl = os.path.join(self.hogar.bin, "systemctl")
        with open(systemctl, "w") as f:
            f.write("#!/no/existe/sh\n")
        os.chmod(systemctl, 0o755)
        ruta = self.hogar.entorno(pantalla.display)["PATH"]
        self.assertEqual(shutil.which("systemctl", path=ruta), systemctl, "systemctl falso no es el primero del PATH")
        self.iniciar({"apagar": "Digit7"})
        self.abrir("7", "¿Apagar la computadora?")
        self.ir_a("Sí, apagar computadora")
        self.sesion.pulsar(ENTER)
        v = self.esperar(lambda v: v["error"], "el fallo del apagado")
        self.assertEqual(v["error"], "No se pudo apagar la computadora: el sistema no respondió a la orden de apagado. "
                                     "Avisa al encargado.")
        self.assertEqual(v["dialogo"], "¿Apagar la computadora?")
        self.sesion.guardar_vista("operaciones-apagar-sin-sistema.png")
        # The operator finds the exact text in the program's log.
        with open(self.registro, encoding="utf-8", errors="replace") as f:
            self.assertIn("Fallo: No se pudo solicitar el apagado: No such file or directory (os error 2)", f.read())

    def test_restablecer_pone_el_saldo_en_cero_y_vacia_la_cola(self):
        self.iniciar({"reiniciar": "Digit8"})
        self.encolar_elegida()
        self.sesion.pulsar(ABAJO)
        self.esperar(lambda v: v["seleccion"] == 1, "la fila siguiente")
        self.encolar_elegida()
        self.esperar(lambda v: v["cola"] >= 2, "dos en la cola")

        self.abrir("8", "Restablecer la cantarel")
        self.ir_a("Poner en cero el saldo de esta cuenta en Ondal")
        self.sesion.pulsar(ENTER)
        self.esperar(lambda v: v["marcada"] is True, "la casilla del saldo marcada")
        self.ir_a("Confirmar restablecimiento")
        self.sesion.guardar_vista("operaciones-restablecer.png")
        self.sesion.pulsar(ENTER)
        # The notice and the closed dialog may come in two frames in a row.
        v = self.esperar(lambda v: "Cantarel restablecida." in v["avisos"] and v["dialogo"] is None,
                         "«Cantarel restablecida.» con el diálogo cerrado")
        self.assertEqual(v["cola"], 0)
        self.esperar(lambda v: v["saldo"] == "0 créditos", "el saldo en cero")
        [pedido] = [r for r in self.falsa.registro("/api/cantarel/reiniciar") if r["metodo"] == "POST"]
        cuerpo = json.loads(pedido["cuerpo"])
        self.assertRegex(cuerpo["solicitud"], UUID)

    def test_restablecer_mientras_la_siguiente_espera_un_cobro_lento(self):
        self.falsa.sembrar(catalogo={"n": 6, "videos": 0, "segundos": 20})
        self.iniciar({"reiniciar": "Digit8"}, cobrarCredito=True)
        primera = self.tocar_elegida()
        self.esperar(lambda v: v["actual"] == primera and v["sonando"] and not v["preparando"], "la primera sonando", 40)
        for n in (1, 2):
            self.sesion.pulsar(ABAJO)
            self.esperar(lambda v, n=n: v["seleccion"] == n, "la fila siguiente")
            self.encolar_elegida()
        self.esperar(lambda v: v["cola"] == 3, "tres en la cola")
        # The next song's charge is taken at once and answered 8 s later.
        self.falsa.regla(ruta="/api/cantarel/credito", aplicar_y_tardar_ms=8000)

        self.abrir("8", "Restablecer la cantarel")
        self.ir_a("Poner en cero el saldo de esta cuenta en Ondal")
        self.sesion.pulsar(ENTER)
        self.esperar(lambda v: v["marcada"] is True, "la casilla del saldo marcada")
        self.ir_a("Confirmar restablecimiento")
        # The first song ends; the second waits on its charge.
        arnes.esperar(lambda: len(self.cobros()) == 2 or None, 40, que="el cobro de la segunda")
        self.assertTrue(self.vista()["preparando"])
        self.sesion.pulsar(ENTER)
        v = self.esperar(lambda v: "Cantarel restablecida." in v["avisos"] and v["dialogo"] is None,
                         "«Cantarel restablecida.» con el diálogo cerrado")
        self.assertEqual((v["cola"], v["actual"]), (0, None))
        self.esperar(lambda v: v["saldo"] == "0 créditos", "el saldo en cero")

        # The charge's late answer neither starts the song nor brings its balance back.
        arnes.esperar(lambda: self.cobros()[1]["estado"] == 200 or None, 20, que="la respuesta tardía del cobro")
        time.sleep(1.5)
        v = self.vista()
        self.assertEqual((v["saldo"], v["cola"], v["actual"], v["sonando"]), ("0 créditos", 0, None, False))
        self.assertEqual(self.falsa.cuenta()["creditos"], 0)

    def restablecimiento_con_saldo_en_cero(self):
        """The reset's confirmation with the balance to zero, its confirm button focused; coin
        acceptor 1 on the key 1."""
        self.iniciar({"reiniciar": "Digit8", "monedero1": "Digit1"})
        self.abrir("8", "Restablecer la cantarel")
        self.ir_a("Poner en cero el saldo de esta cuenta en Ondal")
        self.sesion.pulsar(ENTER)
        self.esperar(lambda v: v["marcada"] is True, "la casilla del saldo marcada")
        self.ir_a("Confirmar restablecimiento")

    def test_una_moneda_que_responde_tras_el_restablecimiento_no_muestra_el_saldo_viejo(self):
        """A coin counted before the reset whose reply comes after it: the badge stays at 0 and
        the coin's notice shows no balance the page refused as older."""
        self.restablecimiento_con_saldo_en_cero()
        # The coin is counted at once and answered 4 s later.
        self.falsa.regla(ruta="/api/cantarel/entrada", aplicar_y_tardar_ms=4000)
        arnes.tecla_x(pantalla, "1")
        arnes.esperar(lambda: self.falsa.cuenta()["creditos"] == 104, 20, 0.1, "la moneda contada en el servidor")
        self.sesion.pulsar(ENTER)
        self.esperar(lambda v: "Cantarel restablecida." in v["avisos"] and v["saldo"] == "0 créditos",
                     "el restablecimiento con el saldo en cero")
        v = self.esperar(lambda v: any(a.startswith("Monedero 1:") for a in v["avisos"]), "el aviso de la moneda")
        self.assertIn("Monedero 1: +4 créditos", v["avisos"])
        self.assertFalse(any("Saldo" in a for a in v["avisos"]), v["avisos"])
        time.sleep(1)
        self.assertEqual(self.vista()["saldo"], "0 créditos")
        self.assertEqual(self.falsa.cuenta()["creditos"], 0)

    def test_una_moneda_que_el_servidor_aplica_tras_el_restablecimiento_deja_el_saldo_del_servidor(self):
        """A coin sent before the reset that the server applies after it: the server holds the
        coin's credits. The coin's answer comes after the reset's, so neither the order they were
        sent nor the order they came tells which one the server applied last: the balance is read
        again, and the badge shows what the server holds."""
        self.restablecimiento_con_saldo_en_cero()
        # The status poll, which reads the balance too, gets no answer here.
        self.falsa.regla(ruta="/api/cantarel/estado", retraso_ms=120000, veces=0)
        # The coin waits 4 s on the server before it is counted.
        self.falsa.regla(ruta="/api/cantarel/entrada", retraso_ms=4000)
        arnes.tecla_x(pantalla, "1")
        arnes.esperar(lambda: self.falsa.registro("/api/cantarel/entrada") or None, 20, 0.1, "la moneda en el servidor")
        self.sesion.pulsar(ENTER)
        self.esperar(lambda v: "Cantarel restablecida." in v["avisos"], "el restablecimiento")
        arnes.esperar(lambda: self.falsa.cuenta()["creditos"] == 4, 20, 0.1, "la moneda contada tras el reinicio")
        self.esperar(lambda v: v["saldo"] == "4 créditos", "el saldo del servidor en la insignia", 30)
        v = self.vista()
        self.assertIn("Monedero 1: +4 créditos", v["avisos"])

    def test_una_moneda_cuenta_con_cualquier_dialogo_abierto(self):
        # The history takes long to come: its dialog still closes.
        self.falsa.regla(ruta="/api/cantarel/historial", retraso_ms=60000)
        self.iniciar({"monedero1": "Digit1", "historial": "Digit6"})

        def moneda(saldo):
            antes = len(self.falsa.registro("/api/cantarel/entrada"))
            arnes.tecla_x(pantalla, "1")
            aviso = f"Monedero 1: +4 créditos · Saldo {saldo}"
            self.esperar(lambda v: aviso in v["avisos"], f"«{aviso}»")
            self.assertEqual(len(self.falsa.registro("/api/cantarel/entrada")), antes + 1)
            # on top of the dialog, not under it
            self.assertEqual(self.sesion.ejecutar(AVISO_ENCIMA), aviso)

        # The play confirmation stays as it was, its focus included.
        self.sesion.pulsar(ENTER)
        self.esperar(lambda v: v["confirmar"] == "Reproducir canción" and v["foco"] == "Cancelar", "la confirmación")
        moneda(104)
        v = self.vista()
        self.assertEqual((v["confirmar"], v["foco"], v["actual"]), ("Reproducir canción", "Cancelar", None))
        self.sesion.pulsar(arnes.ESCAPE)
        self.esperar(lambda v: v["confirmar"] is None, "la confirmación cerrada")

        # The coin history, still loading.
        self.abrir("6", "Histórico de monedas ingresadas")
        moneda(108)
        self.assertEqual(self.vista()["dialogo"], "Histórico de monedas ingresadas")
        self.sesion.pulsar(arnes.ESCAPE)
        self.esperar(lambda v: v["dialogo"] is None, "el historial cerrado mientras carga")
        self.assertEqual(self.falsa.cuenta()["creditos"], 108)

    def test_el_historial_abierto_se_pone_al_dia_con_una_moneda(self):
        self.falsa.sembrar(historial=[{"usuario": "bar", "cantidad": 20}])
        self.iniciar({"monedero1": "Digit1", "historial": "Digit6"})
        self.abrir("6", "Histórico de monedas ingresadas")
        self.esperar(lambda v: v["historial"]["entradas"] == ["+20 créditos"] and v["historial"]["saldo"] == "100 créditos",
                     "el historial con su entrada")
        arnes.tecla_x(pantalla, "1")
        self.esperar(lambda v: "Monedero 1: +4 créditos · Saldo 104" in v["avisos"], "el aviso de la moneda")
        # Within a few seconds, with the dialog still open.
        v = self.esperar(lambda v: v["historial"] == {"saldo": "104 créditos", "entradas": ["+4 créditos", "+20 créditos"]},
                         "el saldo y la moneda en el historial", 5)
        self.assertEqual(v["dialogo"], "Histórico de monedas ingresadas")
        self.sesion.guardar_vista("operaciones-historial-al-dia.png")

    def test_guardar_una_copia_con_el_selector_nativo(self):
        self.iniciar({"comprar": "Digit9"})
        titulo = self.vista()["elegida"]
        [pista] = [p for p in self.falsa.control("GET", "/catalogo") if p["title"] == titulo]
        medio = self.falsa.control("GET", "/medio?ruta=" + urllib.parse.quote(pista["path"], safe=""))
        # The copy comes slowly enough for its progress to show.
        self.falsa.regla(ruta="/player/media", metodo="GET", goteo={"bytes": 16384, "intervalo_ms": 60}, veces=0)
        destino = os.path.join(self.hogar.carpeta("Copias"), "copia.mp3")

        self.abrir("9", "Guardar una copia de la canción")
        self.ir_a("Elegir carpeta y guardar")
        antes = ventanas()
        self.sesion.pulsar(ENTER)
        nuevas = arnes.esperar(lambda: ventanas() - antes or None, 15, que="el cuadro para guardar")
        selector = sorted(nuevas)[0]
        time.sleep(1)
        pantalla.x("xdotool", "windowactivate", "--sync", selector, comprobar=False)
        pantalla.x("xdotool", "key", "--clearmodifiers", "ctrl+a")
        pantalla.x("xdotool", "type", "--delay", "20", destino)
        time.sleep(0.3)
        pantalla.x("xdotool", "key", "Return")
        arnes.esperar(lambda: selector not in ventanas(), 15, que="el cuadro para guardar cerrado")

        v = self.esperar(lambda v: f"Canción guardada en {destino}" in v["avisos"] and v["dialogo"] is None,
                         "«Canción guardada en …» con el diálogo cerrado", 90)
        self.assertEqual(os.path.getsize(destino), medio["tamano"])
        self.assertTrue(any(" de " in p for p in v["progresos"]), v["progresos"])

    def test_el_ranking_del_servidor(self):
        self.falsa.sembrar(historial=[{"usuario": "bar", "pista": "Canción 003"}] * 3 +
                           [{"usuario": "bar", "pista": "Canción 001"}])
        self.iniciar({})
        self.abrir("r", "Ranking de canciones")
        v = self.esperar(lambda v: v["ranking"], "las más tocadas")
        self.assertEqual(v["ranking"], ["1Canción 0033 veces", "2Canción 0011 vez"])
        self.sesion.guardar_vista("operaciones-ranking.png")
        self.sesion.pulsar("r")
        self.esperar(lambda v: v["dialogo"] is None, "el ranking cerrado con su tecla")


if __name__ == "__main__":
    unittest.main()
