"""What a guest reads, whole and legible, in the real program against the fake account server,
in the three skins at 1280 x 820 and 1920 x 1080: the ordering code big enough to scan from two
metres with its call to action, the tabs and the price labels whole; every text of the jukebox,
a song playing, and of its explorer and search at the size of the rest (16 px at 1280 x 820);
the play confirmation and the coin history in the price's unit; a notice that comes with a
confirmation open stands clear of it, its focused button and price line in sight; a coin with
the search, the genres or the settings screen open counts, its notice whole in the window; the Wi-Fi
dialog, the quick controls, the permissions and the update dialog in the skin's colours and
growing with the window; nothing peeks out from under the advertising or the ordering code.
With the account server gone, a coin, a play, the coin history and the ranking that failed say
what happened in words, never an address, and the exact text is in the program's log; the
operator panel reads offline. A blocked device with a long reason fits the small window, read
from two metres as the jukebox. Every screen is saved to the artifacts folder to be looked
at."""
import atexit
import os
import re
import shutil
import unittest

import arnes
from arnes import ABAJO, DERECHA, ENTER, ESCAPE, IZQUIERDA

# Room for a 1920 x 1080 window with its frame.
pantalla = arnes.Pantalla("1960x1200x24")
atexit.register(pantalla.cerrar)

TAMANOS = ((1280, 820), (1920, 1080))
SKINS = ("sotaval", "brindex", "quelmar")

# Smallest letters a guest reads from two metres: what a line says, and the small print.
LETRA = {1280: 14, 1920: 18}
LETRA_PEQUENA = {1280: 12.5, 1920: 16.5}
# What a guest reads on the jukebox and its own dialogs: no smaller than the rest of its text
# (1em of the jukebox: 16 px at 1280 x 820, 21 px at 1920 x 1080).
LETRA_ROCKOLA = {1280: 16, 1920: 21}
# The ordering code, in pixels, at the height of each window: a phone two metres away reads it.
CODIGO = {820: 125, 1080: 160}

# An address, a port or a URL: what a guest never reads.
MAQUINA = re.compile(r"\d{1,3}(\.\d{1,3}){3}|:\d{2,5}\b|://")

# What is cut, clipped, out of the window or smaller than `minima` under the elements `raiz`
# (with `sinDialogos`, what lies in a dialog aside).
REVISAR = """
const [raiz, minima, pequena, pequenas, sinDialogos] = arguments;
const fallos = [];
const desplazable = (s) => /(auto|scroll)/.test(s.overflowX + s.overflowY);
for (const caja of document.querySelectorAll(raiz)) {
  const rc = caja.getBoundingClientRect();
  if (rc.left < -1 || rc.top < -1 || rc.right > innerWidth + 1 || rc.bottom > innerHeight + 1)
    fallos.push(`${raiz}: fuera de la ventana`);
  for (const el of [caja, ...caja.querySelectorAll('*')]) {
    if (sinDialogos && el.closest('[role=dialog], [role=alertdialog]')) continue;
    const propio = [...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
    if (!propio || !el.getClientRects().length || !el.checkVisibility({visibilityProperty: true})) continue;
    const s = getComputedStyle(el);
    const texto = el.textContent.trim().slice(0, 50);
    const chica = pequenas && el.closest(pequenas);
    const px = parseFloat(s.fontSize);
    if (px < (chica ? pequena : minima) - 0.05) fallos.push(`«${texto}»: letra de ${px.toFixed(1)} px`);
    if ((el.scrollWidth > el.clientWidth + 1 && s.overflowX !== 'visible' && !desplazable(s)) ||
        (el.scrollHeight > el.clientHeight + 1 && s.overflowY === 'hidden')) {
      fallos.push(`«${texto}»: cortado`);
      continue;
    }
    const r = el.getBoundingClientRect();
    if (r.left < -1 || r.right > innerWidth + 1 || r.top < -1 || r.bottom > innerHeight + 1) {
      const pasa = [...document.querySelectorAll('*')].some((a) => a.contains(el) && desplazable(getComputedStyle(a))
                                                           && a.scrollHeight > a.clientHeight + 1);
      if (!pasa) fallos.push(`«${texto}»: fuera de la ventana`);
      continue;
    }
    for (let a = el.parentElement; a; a = a.parentElement) {
      const sa = getComputedStyle(a);
      if (sa.overflowX === 'visible' && sa.overflowY === 'visible') continue;
      if (desplazable(sa)) break;
      const ra = a.getBoundingClientRect();
      if (r.left < ra.left - 1 || r.right > ra.right + 1 || r.top < ra.top - 1 || r.bottom > ra.bottom + 1)
        fallos.push(`«${texto}»: tapado por ${a.className || a.tagName}`);
      break;
    }
  }
}
return fallos;
"""

# The jukebox as a guest sees it: the ordering code and its call to action, the price badge.
ROCKOLA = """
const kv = document.querySelector('#pantalla-cantarel');
const qr = document.querySelector('.kv-qr-pedidos img');
const texto = document.querySelector('.kv-qr-texto');
const visible = (e) => !!e && e.getClientRects().length > 0 && e.checkVisibility({visibilityProperty: true});
return kv && {
  skin: kv.dataset.skin,
  filas: document.querySelectorAll('.kv-fila').length,
  qr: qr && qr.complete && qr.naturalWidth ? Math.round(qr.getBoundingClientRect().height) : null,
  llamado: visible(texto) ? texto.innerText.replace(/\\s+/g, ' ').trim() : null,
  franja: (document.querySelector('.bx-franja-texto') || {}).textContent || null,
  precios: (document.querySelector('.kv-precios') || {}).textContent || null,
  dialogo: (document.querySelector('[role=dialog] h2, [role=alertdialog] h2') || {}).textContent || null,
  costo: (document.querySelector('.em-costo') || {}).textContent || null};
"""

# Text of the jukebox that lies partly or wholly under the advertising or the ordering code: a
# layer behind them peeking out beside them.
ASOMA = """
const tapas = [...document.querySelectorAll('#pantalla-cantarel .publicidad, #pantalla-cantarel .kv-qr-pedidos')]
  .filter((t) => t.getClientRects().length);
const fallos = [];
for (const el of document.querySelectorAll('#pantalla-cantarel *')) {
  if (tapas.some((t) => t.contains(el) || el.contains(t))) continue;
  const propio = [...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
  if (!propio || !el.getClientRects().length || !el.checkVisibility({visibilityProperty: true, opacityProperty: true}))
    continue;
  const r = el.getBoundingClientRect();
  for (const t of tapas) {
    const c = t.getBoundingClientRect();
    if (r.left < c.right - 0.5 && c.left < r.right - 0.5 && r.top < c.bottom - 0.5 && c.top < r.bottom - 0.5)
      fallos.push(`«${el.textContent.trim().slice(0, 40)}» asoma bajo ${t.className}`);
  }
}
return fallos;
"""

# A notice over an open confirmation: where each stands, and whether the focused button and the
# price line show (the topmost element at their middle is theirs).
AVISO_Y_DIALOGO = """
const d = document.querySelector('[role=alertdialog]');
const a = document.querySelector('.kv-aviso');
const caja = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
const aLaVista = (e) => { const r = e.getBoundingClientRect();
                          const arriba = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                          return !!arriba && e.contains(arriba); };
const foco = document.activeElement;
return {dialogo: d && d.querySelector('h2').textContent, aviso: a && a.textContent.trim(),
        cajaDialogo: d && caja(d), cajaAviso: a && caja(a), ventana: [innerWidth, innerHeight],
        foco: d && d.contains(foco) ? foco.textContent.trim() : null,
        botones: d ? d.querySelectorAll('button').length : 0,
        focoVisible: d && d.contains(foco) && aLaVista(foco),
        precioVisible: !!d && aLaVista(d.querySelector('.em-costo')),
        sonando: (() => { const m = document.querySelector('video.kv-motor-audio'); return !!m && !m.paused; })(),
        avisos: window.__avisos || [],
        elegida: (document.querySelector('.kv-fila-elegida .kv-fila-titulo-texto') || {}).textContent || null};
"""


# A coin's notice with the search, the genres or the settings screen showing: where it and the
# dialog stand, whether the focus is in the dialog's search field and still shows, and the text
# typed into that field.
MONEDA = """
const a = document.querySelector('.kv-aviso, .aviso-moneda-encargado');
const d = document.querySelector('[role=dialog]');
const caja = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
const foco = document.activeElement;
const aLaVista = (e) => { const r = e.getBoundingClientRect();
                          const arriba = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                          return !!arriba && (e.contains(arriba) || arriba.contains(e)); };
const campo = d && d.querySelector('[role=searchbox]');
return {aviso: a && a.textContent.trim(), cajaAviso: a && caja(a), dialogo: !!d, cajaDialogo: d && caja(d),
        ventana: [innerWidth, innerHeight],
        enCampo: !!campo && foco === campo, focoVisible: !d || !d.contains(foco) || aLaVista(foco),
        texto: campo ? (campo.querySelector('.em-campo-valor') || {}).textContent || '' : null,
        centro: !!document.querySelector('#vista-ajustes'),
        campoCentro: (document.querySelector('#vista-ajustes .aj-caja-busqueda input') || {}).value ?? null};
"""


def dentro(caja, ventana):
    return caja[0] >= -0.5 and caja[1] >= -0.5 and caja[2] <= ventana[0] + 0.5 and caja[3] <= ventana[1] + 0.5


def se_pisan(a, b):
    return a[0] < b[2] - 0.5 and b[0] < a[2] - 0.5 and a[1] < b[3] - 0.5 and b[1] < a[3] - 0.5


# The coin history as the guest reads it.
HISTORIAL = """
const d = document.querySelector('.op-modal[data-dialogo=historial]');
if (!d) return null;
return {cifras: [...d.querySelectorAll('.op-estadisticas b')].map((b) => b.textContent),
        entradas: [...d.querySelectorAll('.op-cantidad')].map((b) => b.textContent),
        cargando: !!d.querySelector('.op-progreso')};
"""

# What a guest reads after a coin or a play that failed.
FALLO = """
const aviso = document.querySelector('.kv-aviso');
return {aviso: aviso && aviso.textContent.trim(), avisos: window.__avisos || [],
        pie: (document.querySelector('.kv-pie-error') || {}).textContent || null,
        titulo: (document.querySelector('.kv-pie-titulo') || {}).textContent || null,
        dialogo: (document.querySelector('[role=dialog] h2, [role=alertdialog] h2') || {}).textContent || null};
"""

# The coin history or the ranking as the guest reads it after its load failed.
DIALOGO_OPERACION = """
const d = document.querySelector('.op-modal');
return d && {dialogo: d.dataset.dialogo, error: (d.querySelector('.op-error') || {}).textContent || null};
"""

# A dialog's own type and the colour of its frame, as the skin gives it.
ESTILO = """
const d = document.querySelector(arguments[0]);
if (!d) return null;
const s = getComputedStyle(d);
return {letra: parseFloat(s.fontSize), borde: s.borderTopColor};
"""

# The frame colour each skin gives its dialogs (the jukebox's own dialogs wear it too).
BORDE = {"sotaval": "rgb(235, 193, 59)", "brindex": "rgb(52, 223, 223)", "quelmar": "rgb(255, 158, 57)"}


class Lectura(unittest.TestCase):
    def setUp(self):
        self.falsa = arnes.CuentaFalsa()
        self.addCleanup(self.falsa.cerrar)
        # A tariff whose price in pesos has thousands: 100 credits at 1,000 pesos each coin.
        self.falsa.sembrar(catalogo={"n": 6, "videos": 0, "segundos": 120},
                           tarifas={"costoCredito": 100, "valorMoneda": 1, "denominacionMoneda": 1000},
                           cuentas=[{"usuario": "bar", "creditos": 500}])
        self.hogar = arnes.Hogar()
        self.addCleanup(self.hogar.borrar)
        self.fallos = []

    def iniciar(self, programa=None, args=(), **ajustes):
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, **{
            "volumen": 0.2, "precioUnidad": "mxn", "precioDuracionSegundos": 300, "permisosPreguntados": True,
            **ajustes}))
        self.registro = os.path.join(self.hogar.raiz, "programa.log")
        self.sesion = arnes.abrir(pantalla, self.hogar, "#pantalla-cantarel", 90, "la rockola",
                                  programa=programa, args=args, registro=self.registro)
        self.addCleanup(self.sesion.cerrar)
        self.esperar(ROCKOLA, lambda v: v and v["filas"] >= 6, "la lista del servidor", 90)
        self.sesion.ejecutar(arnes.OBSERVAR_AVISOS)

    def esperar(self, script, condicion, que, limite=30):
        return arnes.esperar_estado(lambda: self.sesion.ejecutar(script), condicion, limite, 0.1, que)

    def skin(self, skin):
        if self.sesion.ejecutar(ROCKOLA)["skin"] != skin:
            arnes.skin_elegir(self.sesion, skin)
        self.esperar(ROCKOLA, lambda v: v and v["skin"] == skin, f"la rockola con {skin}")

    def revisar(self, nombre, raiz, alto, pequenas=None):
        """Saves the screen and notes what under `raiz` a guest cannot read whole."""
        self.sesion.esperar_script("return [...document.images].every((i) => i.complete)", 20, "las imágenes")
        self.sesion.guardar_vista(f"{nombre}.png")
        ancho = 1280 if alto == 820 else 1920
        fallos = self.sesion.ejecutar(REVISAR, raiz, LETRA[ancho], LETRA_PEQUENA[ancho], pequenas)
        self.fallos += [f"{nombre}: {f}" for f in fallos]

    def anotar(self, condicion, texto):
        if not condicion:
            self.fallos.append(texto)

    def tocar_la_primera(self):
        """Plays the chosen song with the keys, as a guest would."""
        self.sesion.pulsar(ENTER)
        self.esperar(ROCKOLA, lambda v: v["dialogo"] == "Reproducir canción", "la confirmación")
        self.sesion.pulsar(DERECHA, ENTER)
        self.esperar(AVISO_Y_DIALOGO, lambda v: v["sonando"] and "Reproduciendo: Canción 001" in v["avisos"],
                     "la canción sonando", 45)

    def terminar(self):
        if self.fallos:
            self.fail("\n".join(["lo que un cliente no alcanza a leer:", *self.fallos]))

    def test_codigo_precios_y_confirmacion_en_los_tres_skins(self):
        self.iniciar()
        for skin in SKINS:
            self.skin(skin)
            for ancho, alto in TAMANOS:
                arnes.ventana_tamano(pantalla, self.sesion, ancho, alto)
                nombre = f"rockola-{skin}-{ancho}x{alto}"
                v = self.esperar(ROCKOLA, lambda v: v["qr"], f"el código de pedidos en {nombre}")
                self.anotar(v["qr"] >= CODIGO[alto], f"{nombre}: código de {v['qr']} px")
                self.anotar(v["llamado"] == "PIDE TU CANCIÓN Escanea con tu celular"
                            or v["franja"] == "PIDE TU CANCIÓN CON TU CELULAR",
                            f"{nombre}: el código sin su llamado ({v['llamado']!r})")
                self.anotar("MXN" in (v["precios"] or "") and "créditos" not in (v["precios"] or ""),
                            f"{nombre}: precios {v['precios']!r}")
                # The price badge and the code's call to action read from two metres; the third
                # skin's tabs are whole.
                self.revisar(nombre, ".kv-estado, .kv-qr-pedidos", alto)
                self.fallos += [f"{nombre}: {f}" for f in self.sesion.ejecutar(REVISAR, ".qm-pestanas", 0, 0, None)]
                self.fallos += [f"{nombre}: {f}" for f in self.sesion.ejecutar(ASOMA)]
                # The confirmation says the cost in the badge's unit.
                self.sesion.pulsar(ENTER)
                v = self.esperar(ROCKOLA, lambda v: v["dialogo"] == "Reproducir canción", "la confirmación")
                self.anotar(v["costo"].replace("\u00a0", " ") == "$100,000.00 MXN al comenzar",
                            f"{nombre}: la confirmación dice {v['costo']!r}")
                self.revisar(f"confirmar-{skin}-{ancho}x{alto}", "[role=alertdialog]", alto)
                self.sesion.pulsar(ESCAPE)
                self.esperar(ROCKOLA, lambda v: v["dialogo"] is None, "la confirmación cerrada")
        self.terminar()

    def test_la_rockola_entera_se_lee_a_dos_metros(self):
        self.iniciar()
        # A song plays: the footer shows its title, artist and times.
        self.tocar_la_primera()
        for skin in SKINS:
            self.skin(skin)
            for ancho, alto in TAMANOS:
                arnes.ventana_tamano(pantalla, self.sesion, ancho, alto)
                nombre = f"{skin}-{ancho}x{alto}"
                self.esperar(ROCKOLA, lambda v: v["qr"], f"el código de pedidos en {nombre}")
                self.revisar_rockola(f"rockola-entera-{nombre}", "#pantalla-cantarel", ancho, sin_dialogos=True)
                # Its explorer and its search, opened with their keys.
                for tecla, dialogo, listo in (("g", "explorador-generos", ".em-genero-total"),
                                              ("f", "busqueda", ".em-tarjeta-detalle")):
                    self.sesion.pulsar(tecla)
                    self.sesion.esperar_script(f"return !!document.querySelector('[role=dialog] {listo}')", 10,
                                               f"{dialogo} abierto")
                    self.revisar_rockola(f"{dialogo}-{nombre}", "[role=dialog]", ancho)
                    self.sesion.pulsar(ESCAPE)
                    self.sesion.esperar_script("return !document.querySelector('[role=dialog]')", 10,
                                               f"{dialogo} cerrado")
        self.terminar()

    def revisar_rockola(self, nombre, raiz, ancho, sin_dialogos=False):
        """Saves the screen and notes what under `raiz` is smaller than the jukebox's own text or
        not whole."""
        self.sesion.esperar_script("return [...document.images].every((i) => i.complete)", 20, "las imágenes")
        self.sesion.guardar_vista(f"{nombre}.png")
        letra = LETRA_ROCKOLA[ancho]
        fallos = self.sesion.ejecutar(REVISAR, raiz, letra, letra, None, sin_dialogos)
        self.fallos += [f"{nombre}: {f}" for f in fallos]

    def cerrar_aviso(self):
        if self.sesion.ejecutar("const a = document.querySelector('.kv-aviso'); if (a) a.click(); return !!a"):
            self.sesion.esperar_script("return !document.querySelector('.kv-aviso')", 10, "el aviso cerrado")

    def test_un_aviso_no_tapa_la_confirmacion(self):
        # Several songs per artist: each skin's list has another song under the one playing.
        self.falsa.sembrar(catalogo={"n": 24, "videos": 0, "segundos": 120})
        self.iniciar(teclado={"asignaciones": {"monedero1": "Digit1"}})
        # A song plays, so the confirmation of another offers four buttons.
        self.tocar_la_primera()
        for skin in SKINS:
            self.skin(skin)
            # Another song than the one playing.
            if self.sesion.ejecutar(AVISO_Y_DIALOGO)["elegida"] == "Canción 001":
                self.sesion.pulsar(ABAJO)
                self.esperar(AVISO_Y_DIALOGO, lambda v: v["elegida"] not in (None, "Canción 001"), "otra canción")
            for ancho, alto in TAMANOS:
                arnes.ventana_tamano(pantalla, self.sesion, ancho, alto)
                nombre = f"{skin}-{ancho}x{alto}"
                # A coin while the confirmation is open.
                self.sesion.pulsar(ENTER)
                self.esperar(AVISO_Y_DIALOGO, lambda v: v["dialogo"] == "Reproducir canción" and v["botones"] == 4
                             and v["foco"] == "Cancelar", f"la confirmación de cuatro botones en {nombre}")
                arnes.tecla_x(pantalla, "1")
                v = self.esperar(AVISO_Y_DIALOGO, lambda v: v["aviso"] and v["aviso"].startswith("Monedero 1"),
                                 f"el aviso de la moneda en {nombre}")
                self.aviso_aparte(f"moneda-sobre-confirmacion-{nombre}", v, alto)
                self.sesion.pulsar(ESCAPE)
                self.esperar(AVISO_Y_DIALOGO, lambda v: v["dialogo"] is None, "la confirmación cerrada")
                # A confirmation opened while a notice shows.
                self.cerrar_aviso()
                arnes.tecla_x(pantalla, "1")
                self.esperar(AVISO_Y_DIALOGO, lambda v: v["aviso"] and v["aviso"].startswith("Monedero 1"),
                             f"el aviso de la moneda en {nombre}")
                self.sesion.pulsar(ENTER)
                v = self.esperar(AVISO_Y_DIALOGO, lambda v: v["dialogo"] and v["foco"] == "Cancelar",
                                 f"la confirmación bajo el aviso en {nombre}")
                self.assertTrue(v["aviso"], f"{nombre}: el aviso se fue antes de abrir la confirmación")
                self.aviso_aparte(f"confirmacion-bajo-aviso-{nombre}", v, alto)
                # The accept key's button shows, at the end of the arrows too.
                self.sesion.pulsar(IZQUIERDA)
                v = self.esperar(AVISO_Y_DIALOGO, lambda v: v["foco"] == "Sí, dar prioridad VIP", "el foco en VIP")
                if v["aviso"]:
                    self.aviso_aparte(f"confirmacion-vip-bajo-aviso-{nombre}", v, alto)
                self.sesion.pulsar(ESCAPE)
                self.esperar(AVISO_Y_DIALOGO, lambda v: v["dialogo"] is None, "la confirmación cerrada")
                self.cerrar_aviso()
        self.terminar()

    def test_una_moneda_cuenta_con_la_busqueda_los_generos_y_el_centro_de_control(self):
        """The acceptor wired as C. With the search or the genres open and their text field
        focused, the focus moved down into the search, or the settings screen showing, a coin
        counts: nothing is typed, and its notice is whole inside the window and legible, the
        focused control in sight, at both sizes in the three skins. In a text field of the
        settings screen C stays a letter."""
        self.iniciar(teclado={"asignaciones": {"monedero1": "KeyC"}}, precioUnidad="creditos")
        monedas = 0

        def moneda(nombre, ancho, aviso=".kv-aviso"):
            nonlocal monedas
            self.cerrar_aviso()
            arnes.tecla_x(pantalla, "c")
            monedas += 1
            # The balance in the notice tells one coin's notice from another's.
            v = self.esperar(MONEDA, lambda v: v["aviso"] and v["aviso"].startswith("Monedero 1")
                             and v["aviso"].endswith(f"Saldo {500 + monedas}"), f"{nombre}: el aviso de la moneda")
            self.anotar(dentro(v["cajaAviso"], v["ventana"]),
                        f"{nombre}: el aviso {v['cajaAviso']} fuera de la ventana {v['ventana']}")
            self.anotar(v["focoVisible"], f"{nombre}: el aviso tapa el foco")
            self.revisar_rockola(nombre, aviso, ancho)
            return v

        for skin in SKINS:
            self.skin(skin)
            for ancho, alto in TAMANOS:
                arnes.ventana_tamano(pantalla, self.sesion, ancho, alto)
                for tecla, dialogo, pasos in (("f", "busqueda", ()), ("f", "busqueda-bajo-el-campo", (ABAJO,)),
                                              ("g", "generos", ())):
                    nombre = f"moneda-{dialogo}-{skin}-{ancho}x{alto}"
                    self.sesion.pulsar(tecla)
                    self.esperar(MONEDA, lambda v: v["enCampo"], f"{nombre}: el campo con el foco")
                    if pasos:
                        self.sesion.pulsar(*pasos)
                        self.esperar(MONEDA, lambda v: v["dialogo"] and not v["enCampo"], f"{nombre}: el foco abajo")
                    v = moneda(nombre, ancho)
                    self.anotar(v["texto"] == "", f"{nombre}: la moneda se escribió: {v['texto']!r}")
                    self.sesion.pulsar(ESCAPE)
                    self.esperar(MONEDA, lambda v: not v["dialogo"], f"{nombre}: el diálogo cerrado")
                # The settings screen: a coin counts over it; in its search field C is a letter.
                nombre = f"moneda-centro-{skin}-{ancho}x{alto}"
                arnes.centro_abrir(self.sesion)
                moneda(nombre, ancho, ".aviso-moneda-encargado")
                self.sesion.clic(self.sesion.buscar("#vista-ajustes .aj-caja-busqueda input"))
                self.sesion.pulsar("c")
                self.esperar(MONEDA, lambda v: v["campoCentro"] == "c", f"{nombre}: la letra en el campo")
                self.sesion.pulsar("\ue003")  # Backspace
                self.sesion.pulsar(ESCAPE)
                self.esperar(MONEDA, lambda v: not v["centro"], f"{nombre}: de vuelta en la rockola")
                self.anotar(len(self.falsa.registro("/api/cantarel/entrada")) == monedas,
                            f"{nombre}: la letra contó una moneda")
        self.assertEqual(self.falsa.cuenta()["creditos"], 500 + monedas)
        self.terminar()

    def aviso_aparte(self, nombre, v, alto):
        """Notes a notice that covers the confirmation, its focused button or its price line."""
        self.anotar(not se_pisan(v["cajaAviso"], v["cajaDialogo"]),
                    f"{nombre}: el aviso {v['cajaAviso']} pisa el diálogo {v['cajaDialogo']}")
        self.anotar(v["focoVisible"], f"{nombre}: «{v['foco']}» tapado")
        self.anotar(v["precioVisible"], f"{nombre}: el precio tapado")
        self.revisar(nombre, ".kv-aviso", alto)

    def test_en_pesos_el_historial_de_monedas_habla_en_pesos(self):
        # Three loads of 4 credits; the account has 500. A credit is 1,000 pesos.
        self.falsa.sembrar(historial=[{"usuario": "bar", "cantidad": 4}] * 3)
        self.iniciar()
        for skin in SKINS:
            self.skin(skin)
            for ancho, alto in TAMANOS:
                arnes.ventana_tamano(pantalla, self.sesion, ancho, alto)
                nombre = f"historial-pesos-{skin}-{ancho}x{alto}"
                self.sesion.pulsar("h")
                h = self.esperar(HISTORIAL, lambda h: h and not h["cargando"] and h["entradas"], nombre)
                cifras = [c.replace("\u00a0", " ") for c in h["cifras"]]
                self.anotar(cifras == ["$500,000.00 MXN", "$12,000.00 MXN"], f"{nombre}: cifras {cifras}")
                entradas = [e.replace("\u00a0", " ") for e in h["entradas"]]
                self.anotar(entradas == ["+$4,000.00 MXN"] * 3, f"{nombre}: entradas {entradas}")
                self.revisar_rockola(nombre, "[role=dialog]", ancho)
                self.sesion.pulsar("h")
                self.sesion.esperar_script("return !document.querySelector('.op-modal')", 10, "el historial cerrado")
        self.terminar()

    def cerrar_con_escape(self, caja):
        if not self.sesion.ejecutar("return !!document.querySelector(arguments[0])", caja):
            return True
        if not self.sesion.ejecutar("return !!document.querySelector('.wifi-pendiente')"):
            self.sesion.pulsar(ESCAPE)
        return False

    def test_dialogos_del_sistema_siguen_el_skin_y_crecen(self):
        actualizaciones = arnes.ActualizacionesFalsas()
        self.addCleanup(actualizaciones.cerrar)
        actualizaciones.oferta(version="1.3.0", bytes=2_000_000,
                               notas=["Búsqueda más rápida en la rockola.", "Los avisos se leen desde lejos."])
        nmcli = self.hogar.nmcli_falso(
            {"radio": "enabled", "actual": "Bar La Esquina",
             "redes": [{"ssid": "Bar La Esquina", "bssid": "AA:BB:CC:00:00:01", "senal": 80, "seguridad": "WPA2"},
                       {"ssid": "Terraza de los invitados", "bssid": "AA:BB:CC:00:00:02", "senal": 45,
                        "seguridad": ""}]})
        self.assertEqual(shutil.which("nmcli", path=self.hogar.entorno(pantalla.display)["PATH"]), nmcli)
        self.iniciar(programa=arnes.PROGRAMA_SERVICIOS, args=actualizaciones.argumentos())
        # The update offered at start: later it opens from the settings' event.
        self.sesion.esperar_script("return !!document.querySelector('.act-panel')", 30, "la oferta de actualización")
        self.assertTrue(self.sesion.clic_boton("Más tarde"))
        self.sesion.esperar_script("return !document.querySelector('.act-panel')", 10, "la oferta cerrada")
        dialogos = [
            ("wifi", "button.kv-wifi.wifi-boton", ".wifi-modal",
             "return !!document.querySelector('.wifi-red') && !document.querySelector('.wifi-pendiente')"),
            ("controles", "button.kv-controles-rapidos", ".cr-panel", "return !!document.querySelector('.cr-panel')"),
            ("informacion", "button.kv-info", ".info-modal", "return !!document.querySelector('.info-modal')"),
            ("permisos", "ruk-abrir-permisos", ".perm-modal",
             "return [...document.querySelectorAll('.perm-estado')].length === 7"),
            ("actualizacion", "ruk:comprobar-version", ".act-panel", "return !!document.querySelector('.act-panel')"),
        ]
        letras = {}
        for skin in SKINS:
            self.skin(skin)
            for ancho, alto in TAMANOS:
                arnes.ventana_tamano(pantalla, self.sesion, ancho, alto)
                for nombre, abrir, caja, listo in dialogos:
                    if abrir.startswith("button"):
                        self.sesion.clic(self.sesion.buscar(f"#pantalla-cantarel {abrir}"))
                    else:
                        self.sesion.ejecutar("window.dispatchEvent(new Event(arguments[0]))", abrir)
                    self.sesion.esperar_script(listo, 20, f"{nombre} abierto")
                    e = self.sesion.ejecutar(ESTILO, caja)
                    letras.setdefault(nombre, {})[ancho] = e["letra"]
                    self.anotar(e["borde"] == BORDE[skin], f"{nombre} en {skin}: marco {e['borde']}")
                    self.revisar(f"{nombre}-{skin}-{ancho}x{alto}", caja, alto,
                                 pequenas=".rk-dialogo-ceja, .rk-dialogo-nota, small, .act-nota, .act-fecha, .info-etiqueta")
                    # Escape waits while the dialog still asks (the Wi-Fi list asked again on opening).
                    arnes.esperar(lambda: self.cerrar_con_escape(caja), 20, 0.5, f"{nombre} cerrado")
        for nombre, porAncho in letras.items():
            self.anotar(porAncho[1920] >= porAncho[1280] * 1.2, f"{nombre} no crece a 1920: {porAncho}")
        self.terminar()

    def test_sin_servidor_el_cliente_lee_que_paso(self):
        self.iniciar(teclado={"asignaciones": {"monedero1": "Digit1"}}, precioUnidad="creditos")
        # The account server goes away: every request now finds its port closed.
        self.falsa.cerrar()
        for skin in SKINS:
            self.skin(skin)
            for ancho, alto in TAMANOS:
                arnes.ventana_tamano(pantalla, self.sesion, ancho, alto)
                nombre = f"{skin}-{ancho}x{alto}"
                # A coin: kept, to count when the server answers.
                arnes.tecla_x(pantalla, "1")
                v = self.esperar(FALLO, lambda v: v["aviso"] and v["aviso"].startswith("Moneda"), "el aviso de la moneda")
                self.assertEqual(v["aviso"], "Moneda guardada: el servidor aún no la confirma; se contará una vez cuando la confirme.")
                self.revisar(f"moneda-sin-servidor-{nombre}", ".kv-aviso", alto)
                self.sesion.clic(self.sesion.buscar(".kv-aviso"))
                # A play: it does not start, and says which and why, in the notice and the footer.
                self.sesion.pulsar(ENTER)
                self.esperar(FALLO, lambda v: v["dialogo"] == "Reproducir canción", "la confirmación")
                self.sesion.pulsar(DERECHA, ENTER)
                v = self.esperar(FALLO, lambda v: v["pie"] and v["aviso"] and "No se reprodujo" in v["aviso"],
                                 "la canción que no empezó", 45)
                self.assertEqual(v["pie"], "Sin conexión con el servidor")
                self.assertTrue(v["aviso"].endswith("Sin conexión con el servidor. Avisa al encargado."), v["aviso"])
                self.assertIn("No se reprodujo:", v["titulo"])
                self.revisar(f"cobro-sin-servidor-{nombre}", ".kv-aviso, .kv-pie", alto, pequenas=".kv-pie-marca")
                # Once the notice is gone, the footer still says it, whole.
                self.sesion.clic(self.sesion.buscar(".kv-aviso"))
                self.sesion.esperar_script("return !document.querySelector('.kv-aviso')", 10, "el aviso cerrado")
                self.revisar(f"pie-sin-servidor-{nombre}", ".kv-pie", alto, pequenas=".kv-pie-marca")
                for texto in [*v["avisos"], v["pie"], v["titulo"]]:
                    self.anotar(not MAQUINA.search(texto), f"{nombre}: texto de la máquina: {texto!r}")
                # The coin history and the ranking say it in the same words.
                for tecla, dialogo in (("h", "historial"), ("r", "ranking")):
                    self.sesion.pulsar(tecla)
                    d = self.esperar(DIALOGO_OPERACION, lambda d: d and d["dialogo"] == dialogo and d["error"],
                                     f"{dialogo} sin servidor en {nombre}", 60)
                    self.anotar(d["error"] == "Sin conexión con el servidor. Avisa al encargado.",
                                f"{nombre}: {dialogo} dice {d['error']!r}")
                    self.revisar_rockola(f"{dialogo}-sin-servidor-{nombre}", "[role=dialog]", ancho)
                    self.sesion.pulsar(ESCAPE)
                    self.sesion.esperar_script("return !document.querySelector('.op-modal')", 10, f"{dialogo} cerrado")
        # The operator finds the exact text in the program's log.
        with open(self.registro, encoding="utf-8", errors="replace") as f:
            self.assertRegex(f.read(), r"Fallo: No se pudo conectar con el servidor: .*127\.0\.0\.1:\d+")
        # The operator panel reads offline as offline.
        arnes.centro_abrir(self.sesion, "operacion")
        self.assertTrue(self.sesion.clic_boton("Abrir panel del bar"))
        panel = """const p = document.querySelector('#panel-bar');
                   return p && {error: (p.querySelector('.bar-error') || {}).textContent || null,
                                estado: p.querySelector('.bar-estado').textContent.trim(), texto: p.textContent};"""
        p = self.esperar(panel, lambda p: p and p["error"], "el panel sin servidor", 60)
        self.assertEqual(p["estado"], "Sin conexión con Ondal")
        self.assertNotIn("Conectando con Ondal", p["texto"])
        self.assertIn("— créditos disponibles", p["texto"])
        for ancho, alto in TAMANOS:
            arnes.ventana_tamano(pantalla, self.sesion, ancho, alto)
            # The operator's screen has type of its own: here only nothing cut.
            self.sesion.guardar_vista(f"panel-sin-servidor-{ancho}x{alto}.png")
            self.fallos += [f"panel {ancho}x{alto}: {f}" for f in
                            self.sesion.ejecutar(REVISAR, ".bar-cabecera, .bar-bienvenida, .bar-estadisticas", 0, 0, None)]
        self.terminar()


MOTIVO = ("Cuenta suspendida por falta de pago de las mensualidades de marzo, abril y mayo; comunícate con "
          "administración de Ondal para regularizar el contrato del establecimiento y reactivar la rockola")

BLOQUEO = """
const p = document.querySelector('#pantalla-bloqueo');
if (!p) return null;
const caja = (s) => { const r = p.querySelector(s).getBoundingClientRect(); return [r.top, r.bottom]; };
return {titulo: caja('h1'), boton: caja('.ban-tarjeta button'), alto: innerHeight,
        desplaza: p.scrollHeight > p.clientHeight + 1, texto: p.innerText,
        error: (p.querySelector('.ban-error') || {}).textContent || null};
"""


class BloqueoLargo(unittest.TestCase):
    def test_un_motivo_largo_cabe_y_se_lee_una_vez(self):
        with arnes.CuentaFalsa() as falsa, arnes.Hogar() as hogar:
            hogar.nmcli_falso({"radio": "enabled", "actual": "Bar La Esquina",
                               "redes": [{"ssid": "Bar La Esquina", "bssid": "AA:BB:CC:00:00:01", "senal": 80,
                                          "seguridad": "WPA2"}]})
            r = falsa.api("POST", "/api/cantarel/equipos/registrar",
                          {"token": "token-bar", "equipo_id": "equipo-lectura", "nombre": "Barra del fondo",
                           "so": "linux"})
            hogar.equipo_escribir({"id": "equipo-lectura", "nombre": "Barra del fondo", "servidor": falsa.base,
                                   "sesion": r["sesion"], "clave": r["clave"], "baneado": True, "motivo": MOTIVO})
            falsa.control("POST", "/banear", {"equipo_id": "equipo-lectura", "motivo": MOTIVO})
            hogar.ajustes_escribir(arnes.ajustes_cuenta(falsa, skin="quelmar",
                                                        teclado={"asignaciones": {"monedero1": "KeyC"}}))
            sesion = arnes.abrir(pantalla, hogar, listo="#pantalla-bloqueo", limite=60)
            try:
                fallos = []
                # The first heartbeat's refusal repeats the reason: it says the device is still blocked.
                b = arnes.esperar_estado(lambda: sesion.ejecutar(BLOQUEO), lambda b: b and b["error"], 45, 0.2,
                                         "la comprobación")
                self.assertEqual(b["error"], "El equipo sigue bloqueado.")
                self.assertEqual(b["texto"].count("falta de pago"), 1)
                # A coin dropped on it is kept and said there: that line must fit and read too.
                arnes.tecla_x(pantalla, "c")
                sesion.esperar_script("return !!document.querySelector('#pantalla-bloqueo .monedas-guardadas')", 10,
                                      "la moneda guardada")
                for ancho, alto in TAMANOS:
                    arnes.ventana_tamano(pantalla, sesion, ancho, alto)
                    b = sesion.ejecutar(BLOQUEO)
                    if b["desplaza"] or b["titulo"][0] < 0 or b["boton"][1] > b["alto"] - 8:
                        fallos.append(f"{ancho}x{alto}: no cabe {b}")
                    sesion.guardar_vista(f"bloqueo-motivo-largo-{ancho}x{alto}.png")
                    # Guests read it from two metres, as the jukebox: its small print too.
                    fallos += [f"{ancho}x{alto}: {f}" for f in
                               sesion.ejecutar(REVISAR, "#pantalla-bloqueo", LETRA_ROCKOLA[ancho],
                                               LETRA_ROCKOLA[ancho], None)]
                # Its Wi-Fi dialog wears the settings' skin.
                sesion.clic(sesion.buscar('#pantalla-bloqueo button[aria-label="Redes Wi-Fi del dispositivo"]'))
                sesion.esperar_script("return !!document.querySelector('.wifi-red')", 20, "las redes")
                borde = sesion.ejecutar(ESTILO, ".wifi-modal")["borde"]
                if borde != BORDE["quelmar"]:
                    fallos.append(f"el Wi-Fi sobre el bloqueo: marco {borde}")
                sesion.guardar_vista("bloqueo-wifi-quelmar-1920x1080.png")
                if fallos:
                    self.fail("\n".join(fallos))
            finally:
                sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
